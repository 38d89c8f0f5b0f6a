"""A small D-Bus client on one connection: method calls and the signals that arrive meanwhile.

Enough of the wire protocol (little-endian messages, EXTERNAL authentication on a Unix socket)
for a test to read AT-SPI as a screen reader does, and to stay connected while it listens to
events, which one busctl call per read cannot do.
"""
import os
import select
import socket
import struct

METHOD_CALL, METHOD_RETURN, ERROR, SIGNAL = 1, 2, 3, 4
FIELD_PATH, FIELD_INTERFACE, FIELD_MEMBER, FIELD_ERROR_NAME = 1, 2, 3, 4
FIELD_REPLY_SERIAL, FIELD_DESTINATION, FIELD_SENDER, FIELD_SIGNATURE = 5, 6, 7, 8

_ALIGN = {"y": 1, "b": 4, "n": 2, "q": 2, "i": 4, "u": 4, "x": 8, "t": 8, "d": 8, "h": 4,
          "s": 4, "o": 4, "g": 1, "a": 4, "(": 8, "{": 8, "v": 1}
_FIXED = {"y": "B", "b": "I", "n": "h", "q": "H", "i": "i", "u": "I", "x": "q", "t": "Q",
          "d": "d", "h": "I"}


class DBusError(Exception):
    pass


def _type_end(sig, i):
    if sig[i] == "a":
        return _type_end(sig, i + 1)
    if sig[i] in "({":
        depth = 0
        for j in range(i, len(sig)):
            depth += sig[j] in "({"
            depth -= sig[j] in ")}"
            if depth == 0:
                return j + 1
        raise ValueError(f"unbalanced signature {sig}")
    return i + 1


def split_types(sig):
    types, i = [], 0
    while i < len(sig):
        j = _type_end(sig, i)
        types.append(sig[i:j])
        i = j
    return types


class _Writer:
    def __init__(self):
        self.data = bytearray()

    def pad(self, n):
        self.data += b"\0" * (-len(self.data) % n)

    def write(self, t, v):
        c = t[0]
        self.pad(_ALIGN[c])
        if c in _FIXED:
            self.data += struct.pack("<" + _FIXED[c], v)
        elif c in "so":
            raw = v.encode()
            self.data += struct.pack("<I", len(raw)) + raw + b"\0"
        elif c == "g":
            raw = v.encode()
            self.data += bytes([len(raw)]) + raw + b"\0"
        elif c == "v":
            self.write("g", v[0])
            self.write(v[0], v[1])
        elif c == "(":
            for field_type, field in zip(split_types(t[1:-1]), v):
                self.write(field_type, field)
        elif c == "{":
            key_type, value_type = split_types(t[1:-1])
            self.write(key_type, v[0])
            self.write(value_type, v[1])
        elif c == "a":
            at = len(self.data)
            self.data += b"\0\0\0\0"
            self.pad(_ALIGN[t[1]])
            start = len(self.data)
            for item in (v.items() if t[1] == "{" else v):
                self.write(t[1:], item)
            self.data[at:at + 4] = struct.pack("<I", len(self.data) - start)
        else:
            raise ValueError(f"cannot write type {t}")


class _Reader:
    def __init__(self, data, pos=0):
        self.data, self.pos = data, pos

    def pad(self, n):
        self.pos += -self.pos % n

    def read(self, t):
        c = t[0]
        self.pad(_ALIGN[c])
        if c in _FIXED:
            fmt = "<" + _FIXED[c]
            (v,) = struct.unpack_from(fmt, self.data, self.pos)
            self.pos += struct.calcsize(fmt)
            return v
        if c in "so":
            (n,) = struct.unpack_from("<I", self.data, self.pos)
            v = self.data[self.pos + 4:self.pos + 4 + n].decode()
            self.pos += 4 + n + 1
            return v
        if c == "g":
            n = self.data[self.pos]
            v = self.data[self.pos + 1:self.pos + 1 + n].decode()
            self.pos += 1 + n + 1
            return v
        if c == "v":
            sig = self.read("g")
            return self.read(sig)
        if c == "(":
            return [self.read(field_type) for field_type in split_types(t[1:-1])]
        if c == "{":
            key_type, value_type = split_types(t[1:-1])
            return (self.read(key_type), self.read(value_type))
        if c == "a":
            (n,) = struct.unpack_from("<I", self.data, self.pos)
            self.pos += 4
            self.pad(_ALIGN[t[1]])
            end = self.pos + n
            items = []
            while self.pos < end:
                items.append(self.read(t[1:]))
            return dict(items) if t[1] == "{" else items
        raise ValueError(f"cannot read type {t}")


class Message:
    def __init__(self, kind, fields, body):
        self.kind, self.fields, self.body = kind, fields, body

    def __getattr__(self, name):
        codes = {"path": FIELD_PATH, "interface": FIELD_INTERFACE, "member": FIELD_MEMBER,
                 "error_name": FIELD_ERROR_NAME, "reply_serial": FIELD_REPLY_SERIAL,
                 "sender": FIELD_SENDER}
        if name not in codes:
            raise AttributeError(name)
        return self.fields.get(codes[name])


def _socket_path(address):
    for part in address.split(";"):
        if not part.startswith("unix:"):
            continue
        keys = dict(kv.split("=", 1) for kv in part[len("unix:"):].split(","))
        if "path" in keys:
            return keys["path"]
        if "abstract" in keys:
            return "\0" + keys["abstract"]
    raise ValueError(f"no Unix socket in bus address {address}")


class Connection:
    def __init__(self, address):
        self.sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.sock.connect(_socket_path(address))
        self.buffer = b""
        self.serial = 0
        self.signals = []
        uid = str(os.getuid()).encode().hex().encode()
        self.sock.sendall(b"\0AUTH EXTERNAL " + uid + b"\r\n")
        reply = self._line()
        if not reply.startswith(b"OK"):
            raise DBusError(f"authentication refused: {reply!r}")
        self.sock.sendall(b"BEGIN\r\n")
        self.unique_name = self.call("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                     "org.freedesktop.DBus", "Hello")[0]

    def _fill(self, timeout):
        ready, _, _ = select.select([self.sock], [], [], timeout)
        if not ready:
            raise TimeoutError("no message from the bus")
        chunk = self.sock.recv(65536)
        if not chunk:
            raise DBusError("the bus closed the connection")
        self.buffer += chunk

    def _line(self):
        while b"\r\n" not in self.buffer:
            self._fill(10)
        line, self.buffer = self.buffer.split(b"\r\n", 1)
        return line

    def _buffered(self, n, timeout):
        while len(self.buffer) < n:
            self._fill(timeout)

    def _receive(self, timeout):
        # Nothing is taken from the buffer before the whole message is in it, so a timeout
        # never leaves half a message behind.
        self._buffered(16, timeout)
        if self.buffer[0:1] != b"l":
            raise DBusError("big-endian messages are not supported")
        body_length, _, fields_length = struct.unpack_from("<III", self.buffer, 4)
        header_length = 16 + fields_length + (-(16 + fields_length) % 8)
        self._buffered(header_length + body_length, timeout)
        header = self.buffer[:header_length]
        body = self.buffer[header_length:header_length + body_length]
        self.buffer = self.buffer[header_length + body_length:]
        fields = dict((code, value) for code, value in _Reader(header, 12).read("a(yv)"))
        sig = fields.get(FIELD_SIGNATURE, "")
        reader = _Reader(body)
        return Message(header[1], fields, [reader.read(t) for t in split_types(sig)])

    def _send(self, kind, fields, sig, args):
        self.serial += 1
        body = _Writer()
        for t, v in zip(split_types(sig), args):
            body.write(t, v)
        if sig:
            fields.append((FIELD_SIGNATURE, ("g", sig)))
        header = _Writer()
        header.data += b"l" + bytes([kind, 0, 1])
        header.write("u", len(body.data))
        header.write("u", self.serial)
        header.write("a(yv)", fields)
        header.pad(8)
        self.sock.sendall(bytes(header.data + body.data))
        return self.serial

    def call(self, destination, path, interface, member, sig="", *args, timeout=10):
        serial = self._send(METHOD_CALL,
                            [(FIELD_PATH, ("o", path)), (FIELD_INTERFACE, ("s", interface)),
                             (FIELD_MEMBER, ("s", member)),
                             (FIELD_DESTINATION, ("s", destination))], sig, args)
        while True:
            message = self._receive(timeout)
            if message.kind == SIGNAL:
                self.signals.append(message)
            elif message.kind in (METHOD_RETURN, ERROR) and message.reply_serial == serial:
                if message.kind == ERROR:
                    raise DBusError(f"{member}: {message.error_name}: {message.body}")
                return message.body

    def take_signals(self, timeout=0.0):
        """The signals received so far, after waiting up to `timeout` seconds for more."""
        try:
            while True:
                self.signals.append(self._receive(timeout))
        except TimeoutError:
            pass
        taken = [m for m in self.signals if m.kind == SIGNAL]
        self.signals = []
        return taken
