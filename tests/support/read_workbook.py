#!/usr/bin/python3
"""Prints the cells of a workbook's first sheet, read without the office:
one line per non-empty cell, "A6<TAB>kind<TAB>value<TAB>number format".
kind is n (number), s (text) or d (a number shown as a date)."""
import re
import sys
import zipfile
import xml.etree.ElementTree as ET


def column_name(index):
    name = ""
    index += 1
    while index:
        index, rest = divmod(index - 1, 26)
        name = chr(65 + rest) + name
    return name


def number(value):
    return repr(float(value))


def read_xls(path):
    import xlrd
    book = xlrd.open_workbook(path, formatting_info=True)
    sheet = book.sheet_by_index(0)
    for r in range(sheet.nrows):
        for c in range(sheet.ncols):
            cell = sheet.cell(r, c)
            if cell.ctype in (xlrd.XL_CELL_EMPTY, xlrd.XL_CELL_BLANK):
                continue
            fmt = book.format_map[book.xf_list[cell.xf_index].format_key].format_str
            kind = {xlrd.XL_CELL_TEXT: "s", xlrd.XL_CELL_DATE: "d"}.get(cell.ctype, "n")
            value = cell.value if kind == "s" else number(cell.value)
            yield column_name(c) + str(r + 1), kind, value, fmt


def read_xlsx(path):
    ns = {"m": "http://schemas.openxmlformats.org/spreadsheetml/2006/main"}
    z = zipfile.ZipFile(path)
    strings = []
    if "xl/sharedStrings.xml" in z.namelist():
        for si in ET.fromstring(z.read("xl/sharedStrings.xml")).findall("m:si", ns):
            strings.append("".join(t.text or "" for t in si.iter("{%s}t" % ns["m"])))
    styles = ET.fromstring(z.read("xl/styles.xml"))
    formats = {int(f.get("numFmtId")): f.get("formatCode") for f in styles.iter("{%s}numFmt" % ns["m"])}
    xfs = [int(xf.get("numFmtId", "0")) for xf in styles.find("m:cellXfs", ns).findall("m:xf", ns)]
    sheet = ET.fromstring(z.read("xl/worksheets/sheet1.xml"))
    for c in sheet.iter("{%s}c" % ns["m"]):
        v = c.find("m:v", ns)
        if v is None:
            continue
        fmt_id = xfs[int(c.get("s", "0"))]
        fmt = formats.get(fmt_id, "General" if fmt_id == 0 else "builtin %d" % fmt_id)
        if c.get("t") == "s":
            yield c.get("r"), "s", strings[int(v.text)], fmt
        elif c.get("t") in ("str", "inlineStr"):
            yield c.get("r"), "s", v.text, fmt
        else:
            kind = "d" if re.search(r"[dy]", fmt.lower()) and fmt != "General" else "n"
            yield c.get("r"), kind, number(v.text), fmt


def read_ods(path):
    t = "urn:oasis:names:tc:opendocument:xmlns:table:1.0"
    o = "urn:oasis:names:tc:opendocument:xmlns:office:1.0"
    x = "urn:oasis:names:tc:opendocument:xmlns:text:1.0"
    root = ET.fromstring(zipfile.ZipFile(path).read("content.xml"))
    table = next(root.iter("{%s}table" % t))
    r = 0
    for row in table.iter("{%s}table-row" % t):
        rows = int(row.get("{%s}number-rows-repeated" % t, "1"))
        c = 0
        for cell in row:
            cols = int(cell.get("{%s}number-columns-repeated" % t, "1"))
            kind = cell.get("{%s}value-type" % o)
            if kind is not None:
                name = column_name(c) + str(r + 1)
                if kind == "string":
                    yield name, "s", "".join("".join(p.itertext()) for p in cell.findall("{%s}p" % x)), ""
                elif kind == "date":
                    yield name, "d", cell.get("{%s}date-value" % o), ""
                else:
                    yield name, "n", number(cell.get("{%s}value" % o)), ""
            c += cols
        r += rows


def main():
    path = sys.argv[1]
    reader = {"xls": read_xls, "xlsx": read_xlsx, "ods": read_ods}[path.rsplit(".", 1)[1].lower()]
    for cell in reader(path):
        print("\t".join(str(p) for p in cell))


main()
