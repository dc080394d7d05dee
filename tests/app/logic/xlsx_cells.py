#!/usr/bin/env python3
"""Prints the sheet names of an .xlsx file and the cells of its first sheet as JSON:
{"sheets": [...], "rows": [[["s", text] | ["n", number] | [null], ...], ...]}."""
import json
import sys

import openpyxl


def cell(c):
    if c.value is None:
        return [None]
    if c.data_type == "n":
        return ["n", c.value]
    if c.data_type == "s":
        return ["s", c.value]
    return [c.data_type, str(c.value)]


def main(path):
    book = openpyxl.load_workbook(path)
    sheet = book.worksheets[0]
    rows = [[cell(c) for c in row] for row in sheet.iter_rows(min_row=1, max_row=sheet.max_row)]
    json.dump({"sheets": book.sheetnames, "rows": rows}, sys.stdout)


if __name__ == "__main__":
    main(sys.argv[1])
