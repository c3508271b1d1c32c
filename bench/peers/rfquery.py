#!/usr/bin/python3
"""A peer of rfquery in Python 3 with pyserial: the same line settings, the same nine
queries and the same delays. Usage: rfquery.py PORT [BITS_PER_SECOND]"""

import sys
import threading
import time

import serial

QUERIES = ["id", "my", "bd", "sl", "sh", "ch", "ni", "ee", "pl"]


def show(text):
    sys.stderr.write(text)
    sys.stderr.flush()


def read_forever(line):
    while True:
        byte = line.read(1)
        if byte == b"\r":
            byte = b"\n"  # pyserial's raw line keeps the CR; rfquery's shows it as a line end
        if byte == b"\n" or (b" " <= byte <= b"~"):
            show(byte.decode("ascii"))


def main():
    port = sys.argv[1]
    rate = int(sys.argv[2]) if len(sys.argv) > 2 else 19200
    line = serial.Serial(port, rate, bytesize=8, parity="N", stopbits=1, timeout=None,
                         xonxoff=False, rtscts=False)
    threading.Thread(target=read_forever, args=(line,), daemon=True).start()
    line.write(b"+++")
    show("+++\n")
    time.sleep(2)
    for query in QUERIES:
        line.write(b"at" + query.encode() + b"\r\n")
        show("at" + query + ":")
        time.sleep(0.05)
    line.write(b"atcn\r\n")
    return 0


if __name__ == "__main__":
    sys.exit(main())
