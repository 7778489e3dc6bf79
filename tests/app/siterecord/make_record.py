#!/usr/bin/python3
"""Builds a 480-byte site record from the stored layout, independently of the program:
every byte not given by a field (gaps, legacy, reserved, trailing, unused string bytes) is
FILL. Prints the record as hex. Arguments: name=value pairs overriding the values below."""
import struct
import sys

FILL = 0xEE
# (offset, field, kind, capacity): kind s = short string, i = int32, b = byte.
LAYOUT = [
    (0, "NodeKind", "b", 0), (1, "Host", "s", 40), (42, "Port", "s", 5), (48, "Name", "s", 30),
    (79, "BeforeLoginCmd", "s", 80), (160, "KeyMode", "i", 0), (164, "Cols", "i", 0),
    (168, "Rows", "i", 0), (172, "AutoWrap", "b", 0), (176, "BackRows", "i", 0),
    (180, "NoScrollBar", "b", 0), (181, "ParseURL", "b", 0), (183, "BBSType", "b", 0),
    (184, "Legacy184", "b", 0), (188, "EscKey", "i", 0), (192, "ReplyKey", "i", 0),
    (196, "IsBBS", "b", 0), (197, "UseProxy", "b", 0), (200, "ColorScheme", "i", 0),
    (204, "FontSize", "i", 0), (208, "FontName", "s", 20), (232, "BackColor", "i", 0),
    (236, "CaretType", "i", 0), (244, "RingType", "i", 0), (248, "TermType", "s", 20),
    (269, "AutoLogin", "b", 0), (270, "LoginUser", "s", 20), (291, "LoginPassword", "s", 40),
    (332, "ProxySlot", "i", 0), (336, "Charset", "b", 0), (337, "AfterLoginCmd", "s", 80),
    (418, "UseSSH", "b", 0), (420, "SSHVersion", "i", 0), (424, "SSHUser", "s", 20),
    (445, "SSHPassword", "s", 30), (476, "ZModem", "b", 0),
]

VALUES = {
    "NodeKind": 2, "Host": "bbs.example.org", "Port": "2323", "Name": "功能測試站",
    "BeforeLoginCmd": "^M", "KeyMode": 2, "Cols": 132, "Rows": 50, "AutoWrap": 1,
    "BackRows": 8150, "NoScrollBar": 0, "ParseURL": 1, "BBSType": 2, "Legacy184": 0,
    "EscKey": -1, "ReplyKey": 1, "IsBBS": 1, "UseProxy": 1, "ColorScheme": 2,
    "FontSize": -7, "FontName": "細明體", "BackColor": 0x00804000, "CaretType": 2,
    "RingType": 3, "TermType": "xterm-color", "AutoLogin": 1, "LoginUser": "guest",
    "LoginPassword": "0A1B2C", "ProxySlot": 4, "Charset": 136, "AfterLoginCmd": "s^Mhello^M",
    "UseSSH": 1, "SSHVersion": 1, "SSHUser": "許功蓋", "SSHPassword": "pw\\|", "ZModem": 1,
}


def build(values):
    rec = bytearray([FILL]) * 480
    for offset, field, kind, cap in LAYOUT:
        v = values[field]
        if kind == "s":
            data = v.encode("cp950")
            assert len(data) <= cap, field
            rec[offset] = len(data)
            rec[offset + 1:offset + 1 + len(data)] = data
        elif kind == "i":
            struct.pack_into("<i", rec, offset, v)
        else:
            struct.pack_into("<B", rec, offset, v)
    return bytes(rec)


if __name__ == "__main__":
    values = dict(VALUES)
    for arg in sys.argv[1:]:
        k, v = arg.split("=", 1)
        values[k] = v if isinstance(VALUES[k], str) else int(v, 0)
    print(build(values).hex())
