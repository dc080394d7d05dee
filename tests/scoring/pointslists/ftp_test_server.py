#!/usr/bin/python3
"""The FTP server of the points list tests and benchmark: serves a folder on 127.0.0.1 and a
free port, which it prints as "PORT n" on its first line. It ends with its parent.

Switches:
  --root DIR            the folder served (anonymous, read only)
  --pasv-address ADDR   the address the PASV answer names (the client must skip it)
  --extra-names FILE    names added to every NLST answer, one a line (crafted names)
  --endless NAME        RETR of NAME sends zeros without end (SIZE under-states it as 10)
  --stall NAME          RETR of NAME sends 1000 bytes of the 1000000 SIZE tells, then nothing
  --cut NAME            RETR of NAME sends half the file, then closes the data connection
  --refuse DIR          changing to DIR is refused
  --throttle BYTES      data connections pause after every BYTES sent past the first 2 x BYTES
                        (about BYTES a second: a transfer to watch)
  --connections FILE    the number of open control connections, rewritten on every change
"""
import argparse
import ctypes
import os
import signal
import sys
import time

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler, DTPHandler, ThrottledDTPHandler
from pyftpdlib.servers import FTPServer

parser = argparse.ArgumentParser()
parser.add_argument("--root", required=True)
parser.add_argument("--pasv-address")
parser.add_argument("--extra-names")
parser.add_argument("--endless")
parser.add_argument("--stall")
parser.add_argument("--cut")
parser.add_argument("--refuse")
parser.add_argument("--throttle", type=int)
parser.add_argument("--connections")
args = parser.parse_args()

try:  # end with the test program, also when it crashes
    ctypes.CDLL("libc.so.6").prctl(1, signal.SIGTERM)  # PR_SET_PDEATHSIG
except OSError:
    pass

open_connections = 0


def write_connections():
    if args.connections:
        tmp = args.connections + ".tmp"
        with open(tmp, "w") as f:
            f.write(str(open_connections))
        os.replace(tmp, args.connections)


class Handler(FTPHandler):
    def on_connect(self):
        global open_connections
        open_connections += 1
        write_connections()

    def on_disconnect(self):
        global open_connections
        open_connections -= 1
        write_connections()

    def ftp_CWD(self, path):
        if args.refuse and os.path.normpath(path).rstrip("/").endswith(args.refuse.rstrip("/")):
            self.respond("550 No such file or directory.")
            return
        return super().ftp_CWD(path)

    def ftp_NLST(self, path):
        if args.extra_names:
            with open(args.extra_names) as f:
                extra = [l.rstrip("\n") for l in f if l.strip()]
            names = sorted(os.listdir(self.fs.ftp2fs(self.fs.cwd))) + extra
            data = "".join(n + "\r\n" for n in names).encode("utf-8", "surrogateescape")
            self.push_dtp_data(data, isproducer=False, cmd="NLST")
            return path
        return super().ftp_NLST(path)

    def ftp_SIZE(self, path):
        base = os.path.basename(path)
        if base == args.endless:  # under-stated: the client must not take more
            self.respond("213 10")
            return
        if base == args.stall:
            self.respond("213 1000000")
            return
        return super().ftp_SIZE(path)

    def ftp_RETR(self, file):
        base = os.path.basename(file)
        if base == args.endless:
            self.push_dtp_data(EndlessProducer(), isproducer=True, cmd="RETR")
            return file
        if base == args.stall:
            self.push_dtp_data(StallProducer(), isproducer=True, cmd="RETR")
            return file
        if base == args.cut:
            with open(file, "rb") as f:
                data = f.read()
            self.push_dtp_data(CutProducer(data[: len(data) // 2], self), isproducer=True, cmd="RETR")
            return file
        return super().ftp_RETR(file)


class EndlessProducer:
    def more(self):
        return b"\0" * 65536


class StallProducer:
    """1000 bytes, then silence: the server sleeps (it serves one test's server alone)."""

    def __init__(self):
        self.sent = False

    def more(self):
        if not self.sent:
            self.sent = True
            return b"x" * 1000
        time.sleep(30)
        return b""


class CutProducer:
    def __init__(self, data, handler):
        self.data = data
        self.handler = handler

    def more(self):
        if self.data:
            d, self.data = self.data, b""
            return d
        # Drop the data and control connections without a final answer.
        self.handler.close()
        return b""


authorizer = DummyAuthorizer()
authorizer.add_anonymous(args.root)
Handler.authorizer = authorizer
Handler.banner = "Gatelog test FTP server"
Handler.permit_foreign_addresses = False
if args.pasv_address:
    Handler.masquerade_address = args.pasv_address
Handler.timeout = 30
if args.throttle:
    ThrottledDTPHandler.write_limit = args.throttle
    ThrottledDTPHandler.auto_sized_buffers = False  # 64 KiB pieces, not the whole file at once
    Handler.dtp_handler = ThrottledDTPHandler
server = FTPServer(("127.0.0.1", 0), Handler)
print("PORT %d" % server.address[1], flush=True)
write_connections()
server.serve_forever(handle_exit=True)
