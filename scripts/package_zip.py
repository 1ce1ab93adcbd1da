#!/usr/bin/env python3
"""A learning platform's package: the manifest first, at the zip's root,
then the page.  Fixed times and modes, so the same page gives the same zip;
written beside the target and renamed into place, so a half-written zip is
never left under the package's name.

    package_zip.py TARGET.zip MANIFEST_NAME MANIFEST_TEMPLATE VERSION PAGE.html

@VERSION@ in the template becomes VERSION."""
import os
import sys
import zipfile

target, manifest_name, template, version, page = sys.argv[1:]
manifest = open(template, encoding='utf-8').read().replace('@VERSION@', version)
with zipfile.ZipFile(target + '.part', 'w', zipfile.ZIP_DEFLATED) as z:
    for name, data in ((manifest_name, manifest.encode('utf-8')), ('korvela.html', open(page, 'rb').read())):
        info = zipfile.ZipInfo(name, date_time=(2000, 1, 1, 0, 0, 0))
        info.compress_type = zipfile.ZIP_DEFLATED
        info.external_attr = 0o644 << 16
        z.writestr(info, data)
os.replace(target + '.part', target)
