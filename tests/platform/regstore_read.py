#!/usr/bin/env python3
# Reads a registry store file as an outside program would: Python's configparser with
# interpolation off and names kept as they are. Prints one line per value:
#   key path <TAB> value name as UTF-8 hex <TAB> type number <TAB> data as hex
import configparser
import re
import sys

with open(sys.argv[1], encoding="utf-8", newline="") as f:
    text = f.read()
header, _, rest = text.partition("\n")
if header.rstrip("\r") != "REGEDIT4":
    sys.exit("no REGEDIT4 line")

parser = configparser.ConfigParser(interpolation=None, delimiters=("=",), comment_prefixes=(";",),
                                   strict=True, default_section="\x00none")
parser.optionxform = str
parser.read_string(rest)


def unquote(s):
    m = re.fullmatch(r'"((?:[^"\\]|\\.)*)"', s)
    if not m:
        sys.exit("not a quoted text: " + s)
    return re.sub(r'\\([\\"])', r"\1", m.group(1))


for section in parser.sections():
    for name, value in parser.items(section, raw=True):
        name = "" if name == "@" else unquote(name)
        if value.startswith('"'):
            kind, data = 1, unquote(value).encode("utf-8") + b"\0"
        elif value.startswith("dword:"):
            kind, data = 4, int(value[6:], 16).to_bytes(4, "little")
        else:
            m = re.fullmatch(r"hex(?:\(([0-9a-f]+)\))?:([0-9a-f,]*)", value)
            if not m:
                sys.exit("not a value: " + value)
            kind = int(m.group(1), 16) if m.group(1) else 3
            data = bytes.fromhex(m.group(2).replace(",", ""))
        print(f"{section}\t{name.encode('utf-8').hex()}\t{kind}\t{data.hex()}")
