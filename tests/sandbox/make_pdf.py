#!/usr/bin/env python3
"""Writes a PDF of N pages, each saying MARK and its number: make_pdf.py OUT N MARK [PADDING],
PADDING bytes more in an object no page uses (a large file that takes a while to arrive)."""
import sys

out, pages, mark = sys.argv[1], int(sys.argv[2]), sys.argv[3]
padding = int(sys.argv[4]) if len(sys.argv) > 4 else 0
objects = ["<< /Type /Catalog /Pages 2 0 R >>", None,
           "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"]
kids = []
for number in range(1, pages + 1):
    stream = f"BT /F1 36 Tf 72 700 Td ({mark} {number}) Tj ET".encode()
    objects.append(f"<< /Length {len(stream)} >>\nstream\n{stream.decode()}\nendstream")
    content = len(objects)
    objects.append(f"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] "
                   f"/Resources << /Font << /F1 3 0 R >> >> /Contents {content} 0 R >>")
    kids.append(f"{len(objects)} 0 R")
objects[1] = f"<< /Type /Pages /Kids [{' '.join(kids)}] /Count {pages} >>"
if padding:
    objects.append(f"<< /Length {padding} >>\nstream\n{' ' * padding}\nendstream")
body = b"%PDF-1.4\n"
offsets = []
for index, text in enumerate(objects, 1):
    offsets.append(len(body))
    body += f"{index} 0 obj\n{text}\nendobj\n".encode()
xref = len(body)
body += f"xref\n0 {len(objects) + 1}\n0000000000 65535 f \n".encode()
body += "".join(f"{offset:010d} 00000 n \n" for offset in offsets).encode()
body += f"trailer\n<< /Size {len(objects) + 1} /Root 1 0 R >>\nstartxref\n{xref}\n%%EOF\n".encode()
with open(out, "wb") as file:
    file.write(body)
