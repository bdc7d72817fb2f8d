#!/usr/bin/python3
"""Reads an HTML page as a browser's parser would and prints the text of
every table row, one line per row, cells joined by " | ".

usage: html_rows.py PAGE

Exits with 1 when an element is closed that is not open or an element
(other than the void ones) is left open: the page is not well nested.
"""
import html.parser
import sys

VOID = {"meta", "br", "hr", "img", "input", "link"}


class Rows(html.parser.HTMLParser):
    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.stack, self.rows, self.row, self.cell, self.errors = [], [], None, None, []

    def handle_starttag(self, tag, attrs):
        if tag in VOID:
            return
        self.stack.append(tag)
        if tag == "tr":
            self.row = []
        elif tag in ("td", "th") and self.row is not None:
            self.cell = []

    def handle_endtag(self, tag):
        if tag in VOID:
            return
        if not self.stack or self.stack[-1] != tag:
            self.errors.append("unexpected </%s>" % tag)
            return
        self.stack.pop()
        if tag in ("td", "th") and self.cell is not None:
            self.row.append("".join(self.cell).strip())
            self.cell = None
        elif tag == "tr" and self.row is not None:
            self.rows.append(" | ".join(self.row))
            self.row = None

    def handle_data(self, data):
        if self.cell is not None:
            self.cell.append(data)


def main(argv):
    if len(argv) != 2:
        sys.stderr.write(__doc__)
        return 2
    with open(argv[1], encoding="utf-8") as f:
        p = Rows()
        p.feed(f.read())
        p.close()
    if p.stack:
        p.errors.append("left open: " + ", ".join(p.stack))
    for row in p.rows:
        print(row)
    for e in p.errors:
        sys.stderr.write(e + "\n")
    return 1 if p.errors else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
