// "Download all"'s zip: the files as they are ("stored": score files are a
// few kilobytes, compressing them gains nothing), names in UTF-8, each with
// its time as zips keep times: the local date and time, to 2 seconds.
// Given [{ name, bytes, time }], it gives the zip as a Blob.
var korvelaStoredZip = (function () {
  var crcTable = null;
  function crc32(bytes) {
    if (!crcTable) {
      crcTable = new Int32Array(256);
      for (var n = 0; n < 256; ++n) {
        var c = n;
        for (var k = 0; k < 8; ++k) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
        crcTable[n] = c;
      }
    }
    var crc = -1;
    for (var i = 0; i < bytes.length; ++i) crc = crcTable[(crc ^ bytes[i]) & 0xff] ^ (crc >>> 8);
    return (crc ^ -1) >>> 0;
  }
  // A record's fields, little-endian, from [size in bytes, value] pairs.
  function record(fields) {
    var view = new DataView(new ArrayBuffer(fields.reduce(function (sum, f) { return sum + f[0]; }, 0)));
    for (var i = 0, at = 0; i < fields.length; at += fields[i][0], ++i) {
      if (fields[i][0] === 4) view.setUint32(at, fields[i][1], true);
      else view.setUint16(at, fields[i][1], true);
    }
    return new Uint8Array(view.buffer);
  }
  function storedZip(files) {
    var parts = [], directory = [], offset = 0, directorySize = 0;
    files.forEach(function (file) {
      var name = new TextEncoder().encode(file.name), t = file.time;
      if (isNaN(t) || t.getFullYear() < 1980 || t.getFullYear() > 2107) t = new Date(1980, 0, 1);
      var time = t.getHours() << 11 | t.getMinutes() << 5 | t.getSeconds() >> 1;
      var date = (t.getFullYear() - 1980) << 9 | (t.getMonth() + 1) << 5 | t.getDate();
      var size = file.bytes.length;
      // version needed 1.0, names in UTF-8, stored; the time, the CRC, both sizes and the name's length
      var common = [[2, 10], [2, 0x800], [2, 0], [2, time], [2, date], [4, crc32(file.bytes)], [4, size], [4, size],
                    [2, name.length]];
      parts.push(record([[4, 0x04034b50]].concat(common, [[2, 0]])), name, file.bytes);
      // made by version 2.0; no extra field, comment, disk, attributes; where the local record is
      var entry = record([[4, 0x02014b50], [2, 20]].concat(common, [[2, 0], [2, 0], [2, 0], [2, 0], [4, 0], [4, offset]]));
      directory.push(entry, name);
      directorySize += entry.length + name.length;
      offset += 30 + name.length + size;
    });
    var end = record([[4, 0x06054b50], [2, 0], [2, 0], [2, files.length], [2, files.length], [4, directorySize],
                      [4, offset], [2, 0]]);
    return new Blob(parts.concat(directory, [end]));
  }
  return storedZip;
})();
