#!/usr/bin/env python3
"""Writes the LZH fixtures of the extractor and start-up tests into this folder.

Archives of ordinary content are packed with jlha (Debian jlha-utils); the ones that need a member
name no packer writes ("../...", "/tmp/...") or a damaged checksum are written byte by byte with a
level-0 header and the stored method -lh0-.
"""
import os
import shutil
import struct
import subprocess
import tempfile
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))


def crc16(data):
    crc = 0
    for b in data:
        crc ^= b
        for _ in range(8):
            crc = (crc >> 1) ^ 0xA001 if crc & 1 else crc >> 1
    return crc


def stored_member(name, data, crc=None):
    """One -lh0- member with a level-0 header."""
    name = name.encode('cp932')
    body = b'-lh0-' + struct.pack('<IIIBB', len(data), len(data), 0x58210000, 0x20, 0)
    body += bytes([len(name)]) + name + struct.pack('<H', crc16(data) if crc is None else crc)
    return bytes([len(body), sum(body) & 0xFF]) + body + data


def jlha(archive, files, work, options=''):
    path = os.path.join(HERE, archive)
    if os.path.exists(path):
        os.remove(path)
    subprocess.run(['jlha', 'a' + options, path] + files, cwd=work, check=True,
                   stdout=subprocess.DEVNULL)


def racer_record(number, name):
    rec = number.encode('ascii') + name.encode('cp932').ljust(16, b' ')
    return rec.ljust(412, b' ')


def main():
    work = tempfile.mkdtemp()
    try:
        text = ''.join('%02dR 第%d回　ボートレース記念競走　予選 1800m\r\n' % (i % 12 + 1, i) for i in range(1, 41))
        sjis = text.encode('cp932')
        with open(os.path.join(HERE, 'sample_sjis.txt'), 'wb') as f:
            f.write(sjis)
        with open(os.path.join(work, 'sample.txt'), 'wb') as f:
            f.write(sjis)
        jlha('sample_lh5.lzh', ['sample.txt'], work)
        jlha('sample_lh0.lzh', ['sample.txt'], work, 'z')

        with open(os.path.join(HERE, 'sample_lh5.lzh'), 'rb') as f:
            packed = f.read()
        with open(os.path.join(HERE, 'truncated.lzh'), 'wb') as f:
            f.write(packed[:len(packed) * 2 // 3])

        zpath = os.path.join(HERE, 'not_lzh.lzh')
        with zipfile.ZipFile(zpath, 'w', zipfile.ZIP_DEFLATED) as z:
            z.writestr('sample.txt', sjis)

        with open(os.path.join(work, 'second.txt'), 'wb') as f:
            f.write(b'second member\r\n')
        jlha('two_members.lzh', ['sample.txt', 'second.txt'], work)

        with open(os.path.join(work, 'big.txt'), 'wb') as f:
            f.truncate(64 * 1024 * 1024 + 1)
        jlha('oversize.lzh', ['big.txt'], work)

        with open(os.path.join(HERE, 'evil_parent.lzh'), 'wb') as f:
            f.write(stored_member('../aq-evil-member.txt', b'evil\r\n') + b'\0')
        with open(os.path.join(HERE, 'evil_absolute.lzh'), 'wb') as f:
            f.write(stored_member('/tmp/aq-evil-absolute.txt', b'evil\r\n') + b'\0')
        with open(os.path.join(HERE, 'bad_crc.lzh'), 'wb') as f:
            f.write(stored_member('sample.txt', sjis, crc=crc16(sjis) ^ 0x5555) + b'\0')

        racers = b''.join(racer_record(n, nm) for n, nm in
                          (('4001', '山田太郎'), ('4002', '鈴木一郎'), ('4003', '佐藤花子')))
        with open(os.path.join(work, 'FAN2404.DAT'), 'wb') as f:
            f.write(racers)
        jlha('fan_3rec.lzh', ['FAN2404.DAT'], work)

        # One record more than the racer table holds.
        with open(os.path.join(work, 'FAN3001.DAT'), 'wb') as f:
            f.write(b''.join(racer_record('4001', '') for k in range(3001)))
        jlha('fan_3001rec.lzh', ['FAN3001.DAT'], work)
    finally:
        shutil.rmtree(work)


if __name__ == '__main__':
    main()
