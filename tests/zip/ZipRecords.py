"""Raw records of ZIP archives for the peer scripts: each entry's local header and data with its
central record, and the traditional encryption's header of an entry."""
import os
import struct
import zlib


def kept_records(path):
    """Each entry's central record with its disk and offset fields blanked, and its local header
    with the data (and a descriptor's room) behind it, by stored name."""
    with open(path, "rb") as f:
        data = f.read()
    end = data.rfind(b"PK\x05\x06")
    count, _, pos = struct.unpack("<HII", data[end + 10:end + 20])
    records = {}
    for _ in range(count):
        n, e, c = struct.unpack("<HHH", data[pos + 28:pos + 34])
        flags, = struct.unpack("<H", data[pos + 8:pos + 10])
        size, = struct.unpack("<I", data[pos + 20:pos + 24])
        local, = struct.unpack("<I", data[pos + 42:pos + 46])
        central = data[pos:pos + 34] + b"\0\0" + data[pos + 36:pos + 42] + b"\0" * 4 + data[pos + 46:pos + 46 + n + e + c]
        ln, le = struct.unpack("<HH", data[local + 26:local + 30])
        entry = data[local:local + 30 + ln + le + size + (16 if flags & 8 else 0)]
        records[data[pos + 46:pos + 46 + n]] = (central, entry)
        pos += 46 + n + e + c
    return records


def _crc_step(crc, byte):
    return zlib.crc32(bytes([byte]), crc ^ 0xFFFFFFFF) ^ 0xFFFFFFFF


def decrypted_header(path, header_offset, password):
    """The 12 bytes in front of an entry's data, deciphered with the traditional cipher."""
    keys = [0x12345678, 0x23456789, 0x34567890]

    def update(byte):
        keys[0] = _crc_step(keys[0], byte)
        keys[1] = ((keys[1] + (keys[0] & 0xFF)) * 134775813 + 1) & 0xFFFFFFFF
        keys[2] = _crc_step(keys[2], keys[1] >> 24)

    for c in password.encode():
        update(c)
    with open(path, "rb") as f:
        f.seek(header_offset + 26)
        name_length, extra_length = struct.unpack("<HH", f.read(4))
        f.seek(name_length + extra_length, os.SEEK_CUR)
        cipher = f.read(12)
    plain = []
    for c in cipher:
        t = (keys[2] | 2) & 0xFFFF
        p = c ^ (((t * (t ^ 1)) >> 8) & 0xFF)
        update(p)
        plain.append(p)
    return bytes(plain)
