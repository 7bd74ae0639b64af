#!/usr/bin/env python3
"""Writes the archives the download tests serve from their local server into this folder.

k_unfinished.lzh: a results file fetched before the last race: one finished venue block (cut from
the official file of 2024-04-01, ../today/K_venue07.TXT) and one placeholder block (line 1 empty).
fan_period.lzh: the racer records of ../real/fan2210_excerpt_11rec.cp932.txt as one member.
Both are stored members (-lh0-) written byte by byte.
"""
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.dirname(HERE))
from make_lzh_fixtures import stored_member  # noqa: E402


def write(name, member, data):
    with open(os.path.join(HERE, name), 'wb') as f:
        f.write(stored_member(member, data) + b'\0')


def main():
    with open(os.path.join(HERE, '..', 'today', 'K_venue07.TXT'), 'rb') as f:
        finished = f.read().split(b'\r\n')
    block = b'\r\n'.join(finished[1:finished.index(b'FINALK')]) + b'\r\n'
    placeholder = '\r\n'.join(['08KBGN', '', '', 'ボートレース常　滑',
                               'この場のデータ更新は、いましばらくお待ちください。', '', '',
                               '08KEND']).encode('cp932') + b'\r\n'
    write('k_unfinished.lzh', 'K240401.TXT', b'STARTK\r\n' + block + placeholder + b'FINALK\r\n')

    with open(os.path.join(HERE, '..', 'real', 'fan2210_excerpt_11rec.cp932.txt'), 'rb') as f:
        write('fan_period.lzh', 'fan2310.txt', f.read())


if __name__ == '__main__':
    main()
