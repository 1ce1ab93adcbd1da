// The class report in the panel of kept score files: the kept files (the
// students' current ones, no earlier attempts) and any the teacher drops
// onto the page (files, or a folder's !*.QX1 files) or adds with the file
// picker, read and reported by the program's own reader (the same report as
// `korvela report`; a file that does not read gets its own line).  Its two
// downloads are the same bytes as `korvela report --csv` and `--html` over
// those files.  Added files are only read, never kept, and can be left out
// again.
var korvelaReport = (function () {
  var added = [];  // { name, bytes, size } of files dropped or picked, for this visit only
  var csv = null, html = null;
  var frame = null;  // made when there is a report to show: a frame slows the page's start
  var problems = document.getElementById('report-problems');
  // Said as it changes once the teacher adds files here; at the page's
  // start and with each save it changes unasked, and is not read out then.
  var status = document.getElementById('report-status');
  function speakStatus() {
    status.setAttribute('aria-live', 'polite');
  }
  var downloads = document.getElementById('report-downloads');
  var clear = document.getElementById('report-clear');

  function sameFile(a, b) {
    if (a.name !== b.name || a.size !== b.size || a.bytes.length !== b.bytes.length) return false;
    for (var i = 0; i < a.bytes.length; ++i) if (a.bytes[i] !== b.bytes[i]) return false;
    return true;
  }
  // Every file once: one dropped that is a copy of a kept one is the same file.
  function filesToReport() {
    var files = [];
    korvela.keptFiles().filter(function (file) { return !file.of; }).concat(added).forEach(function (file) {  // earlier attempts left out
      var entry = { name: file.name, bytes: file.bytes, size: file.size === undefined ? file.bytes.length : file.size,
                    unread: file.unread };
      if (!files.some(function (seen) { return sameFile(seen, entry); })) files.push(entry);
    });
    return files.sort(function (a, b) { return a.name < b.name ? -1 : a.name > b.name ? 1 : 0; });
  }

  function show() {
    var files = filesToReport();
    var builder = _korvela_report_new(), messages = [];
    files.forEach(function (file) {
      if (file.unread) {
        messages.push(file.name + ': cannot be read: ' + file.unread);
        return;
      }
      var said = korvelaCalls.withText(file.name, function (name) {
        return korvelaCalls.withBytes(file.bytes, function (bytes, have) {
          return korvelaCalls.lines(_korvela_report_add(builder, name, bytes, have, file.size));
        });
      });
      messages = messages.concat(said);
    });
    var parts = korvelaCalls.parts(_korvela_report_finish(builder));
    csv = parts[1];
    html = parts[2];
    problems.textContent = '';
    messages.forEach(function (line) { problems.appendChild(document.createElement('li')).textContent = line; });
    problems.hidden = messages.length === 0;
    if (files.length && !frame) frame = reportFrame();
    if (frame) frame.hidden = files.length === 0;
    downloads.hidden = files.length === 0;
    clear.hidden = added.length === 0;
    status.textContent = files.length === 0 ? 'No score files yet: drop some onto this page or add them here.'
      : 'The report covers ' + files.length + (files.length === 1 ? ' file' : ' files') +
        (added.length ? ', ' + added.length + ' of them added on this visit' : '') + '.';
    if (files.length) frame.srcdoc = new TextDecoder().decode(html);
  }
  function reportFrame() {
    var made = document.createElement('iframe');
    made.id = 'report-frame';
    made.title = 'Class report';
    made.setAttribute('sandbox', 'allow-same-origin');
    // The report page fits its frame, so the panel scrolls as one.
    made.addEventListener('load', function () {
      try {
        made.style.height = (made.contentDocument.documentElement.scrollHeight + 20) + 'px';
        made.contentDocument.addEventListener('dragover', onDragOver);
        made.contentDocument.addEventListener('drop', onDrop);
      } catch (e) {
        // a frame the page may not look into keeps its own scroll bar
      }
    });
    document.getElementById('report-frame-place').appendChild(made);
    return made;
  }

  function refresh() {
    korvelaCalls.ready.then(show);
  }

  // Files and, from a dropped folder, the score files in it (as the command
  // takes the !*.QX1 files of a folder).
  function entryFiles(entry) {
    if (entry.isFile) return new Promise(function (resolve) { entry.file(function (f) { resolve([f]); }, function () { resolve([]); }); });
    if (!entry.isDirectory) return Promise.resolve([]);
    var reader = entry.createReader(), all = [];
    return new Promise(function (resolve) {
      (function more() {
        reader.readEntries(function (batch) {
          if (!batch.length) {
            Promise.all(all.filter(function (e) { return e.isFile; }).map(entryFiles)).then(function (lists) {
              return korvelaCalls.ready.then(function () {
                resolve([].concat.apply([], lists).filter(function (f) {
                  return korvelaCalls.withText(f.name, function (name) { return _korvela_is_score_file_name(name); });
                }));
              });
            });
            return;
          }
          all = all.concat(batch);
          more();
        }, function () {
          resolve([{ name: entry.name, unread: 'a folder this browser does not let the page read; add its files instead' }]);
        });
      })();
    });
  }
  function add(files) {
    korvelaCalls.ready.then(function () {
      var limit = _korvela_largest_score_file();
      return Promise.all(files.map(function (file) {
        var unread = { name: file.name, bytes: new Uint8Array(0), size: 0, unread: file.unread };
        if (file.unread) return unread;
        return korvelaCalls.head(file, limit).then(function (bytes) {
          return { name: file.name, bytes: bytes, size: file.size };
        }, function () {
          unread.unread = 'the browser gave none of its bytes';
          return unread;
        });
      }));
    }).then(function (read) {
      read.forEach(function (file) {
        if (!added.some(function (seen) { return sameFile(seen, file); })) added.push(file);
      });
      show();
      document.getElementById('report-title').scrollIntoView();
    });
  }

  // A drop anywhere on the page is for the report, the report's own frame
  // too (reportFrame); the browser never opens the file in place of the
  // lesson.
  function onDragOver(e) {
    e.preventDefault();
    e.dataTransfer.dropEffect = 'copy';
  }
  function onDrop(e) {
    e.preventDefault();
    // The items are only there during the event: files are taken now,
    // folders walked afterwards.
    var items = e.dataTransfer.items, found = [];
    for (var i = 0; items && i < items.length; ++i) {
      if (items[i].kind !== 'file') continue;
      var entry = items[i].webkitGetAsEntry && items[i].webkitGetAsEntry();
      if (entry && entry.isDirectory) found.push(entryFiles(entry));
      else found.push(Promise.resolve([items[i].getAsFile()]));
    }
    if (!items) found.push(Promise.resolve(Array.prototype.slice.call(e.dataTransfer.files)));
    speakStatus();
    Promise.all(found).then(function (lists) {
      add([].concat.apply([], lists).filter(function (file) { return file; }));
    });
  }
  document.addEventListener('dragover', onDragOver);
  document.addEventListener('drop', onDrop);
  var picker = document.getElementById('report-files');
  picker.addEventListener('change', function () {
    speakStatus();
    add(Array.prototype.slice.call(picker.files));
    picker.value = '';
  });
  clear.addEventListener('click', function () {
    added = [];
    show();
  });
  document.getElementById('report-csv').addEventListener('click', function () {
    if (csv) korvela.download('class-report.csv', csv);
  });
  document.getElementById('report-html').addEventListener('click', function () {
    if (html) korvela.download('class-report.html', html);
  });
  document.addEventListener('korvela-kept-files', function () { setTimeout(refresh, 0); });
  refresh();

  return { refresh: refresh };
})();
