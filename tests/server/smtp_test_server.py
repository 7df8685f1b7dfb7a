#!/usr/bin/python3
"""SMTP server on loopback for the mail tests (Debian's python3-aiosmtpd).

serve OUT_DIR [--mode plain|starttls|tls] [--cert PEM --key PEM]
      [--user U --password P] [--mechanism LOGIN|PLAIN] [--reject ADDR]...
      [--silent]
  Binds 127.0.0.1 on a free port and prints "PORT <n>". Each message it
  accepts is written as OUT_DIR/<n>.eml (the bytes received) and
  OUT_DIR/<n>.json (envelope, login, TLS, and the message as Python's own
  email parser reads it). --silent accepts connections and never answers.
  Ends when its standard input closes, or after 120 seconds.

decode FILE...
  Prints one JSON line per message file: the message as the email parser
  reads it.
"""
import argparse
import asyncio
import base64
import email
import email.policy
import json
import os
import socket
import ssl
import sys
import threading


def decode(raw):
    msg = email.message_from_bytes(raw, policy=email.policy.default)
    view = {
        "subject": str(msg.get("Subject", "")),
        "from": str(msg.get("From", "")),
        "from_addresses": [a.addr_spec for a in msg["From"].addresses] if msg["From"] else [],
        "from_names": [a.display_name for a in msg["From"].addresses] if msg["From"] else [],
        "to": [a.addr_spec for a in msg["To"].addresses] if msg["To"] else [],
        "reply_to": str(msg.get("Reply-To", "")),
        "defects": [type(d).__name__ for d in msg.defects],
        "body": "",
        "attachments": [],
    }
    for name in msg.keys():
        for d in getattr(msg[name], "defects", []):
            view["defects"].append(name + ":" + type(d).__name__)
    for part in msg.walk():
        if part.is_multipart():
            continue
        if part.get_content_disposition() == "attachment":
            view["attachments"].append({
                "filename": part.get_filename(),
                "content_type": part.get_content_type(),
                "data": base64.b64encode(part.get_payload(decode=True)).decode("ascii"),
            })
        elif part.get_content_type() == "text/plain":
            view["body"] = part.get_content()
    return view


class Handler:
    def __init__(self, out, reject):
        self.out = out
        self.reject = set(reject)
        self.count = 0

    async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
        if address in self.reject:
            return "550 5.1.1 Buzon no disponible: " + address
        envelope.rcpt_tos.append(address)
        return "250 OK"

    async def handle_DATA(self, server, session, envelope):
        self.count += 1
        base = os.path.join(self.out, str(self.count))
        raw = envelope.original_content or envelope.content
        with open(base + ".eml", "wb") as f:
            f.write(raw)
        record = {
            "mail_from": envelope.mail_from,
            "rcpt_tos": envelope.rcpt_tos,
            "login": session.auth_data.login.decode() if session.authenticated else None,
            "tls": session.ssl is not None or server.transport.get_extra_info("sslcontext") is not None,
            "message": decode(raw),
        }
        with open(base + ".json.part", "w") as f:
            json.dump(record, f)
        os.replace(base + ".json.part", base + ".json")
        return "250 2.0.0 Aceptado"


class Authenticator:
    def __init__(self, user, password):
        self.user = user.encode()
        self.password = password.encode()

    def __call__(self, server, session, envelope, mechanism, auth_data):
        from aiosmtpd.smtp import AuthResult
        ok = auth_data.login == self.user and auth_data.password == self.password
        return AuthResult(success=ok, handled=False, auth_data=auth_data)


def serve(args):
    from aiosmtpd.smtp import SMTP
    # A test that dies never leaves the server behind.
    limit = threading.Timer(120, lambda: os._exit(0))
    limit.daemon = True
    limit.start()
    loop = asyncio.new_event_loop()
    asyncio.set_event_loop(loop)
    context = None
    if args.mode != "plain":
        context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
        context.load_cert_chain(args.cert, args.key)
    handler = Handler(args.out, args.reject)
    kwargs = {"hostname": "prueba.local", "loop": loop}
    if args.mode == "starttls":
        kwargs.update(tls_context=context, require_starttls=True)
    # aiosmtpd counts only STARTTLS as encryption; an implicit TLS connection
    # is encrypted from its start.
    kwargs["auth_require_tls"] = args.mode == "starttls"
    if args.user:
        kwargs["authenticator"] = Authenticator(args.user, args.password)
        kwargs["auth_required"] = True
        if args.mechanism:
            kwargs["auth_exclude_mechanism"] = [m for m in ("LOGIN", "PLAIN") if m != args.mechanism]

    if args.silent:
        sock = socket.socket()
        sock.bind(("127.0.0.1", 0))
        sock.listen(5)
        print("PORT", sock.getsockname()[1], flush=True)
        sys.stdin.read()
        return

    factory = lambda: SMTP(handler, **kwargs)
    server = loop.run_until_complete(
        loop.create_server(factory, "127.0.0.1", 0, ssl=context if args.mode == "tls" else None))
    print("PORT", server.sockets[0].getsockname()[1], flush=True)

    def watch_stdin():
        sys.stdin.read()
        loop.call_soon_threadsafe(loop.stop)

    threading.Thread(target=watch_stdin, daemon=True).start()
    loop.run_forever()


def main():
    parser = argparse.ArgumentParser()
    sub = parser.add_subparsers(dest="command", required=True)
    s = sub.add_parser("serve")
    s.add_argument("out")
    s.add_argument("--mode", default="plain", choices=["plain", "starttls", "tls"])
    s.add_argument("--cert")
    s.add_argument("--key")
    s.add_argument("--user")
    s.add_argument("--password")
    s.add_argument("--mechanism", choices=["LOGIN", "PLAIN"])
    s.add_argument("--reject", action="append", default=[])
    s.add_argument("--silent", action="store_true")
    d = sub.add_parser("decode")
    d.add_argument("files", nargs="+")
    args = parser.parse_args()
    if args.command == "serve":
        serve(args)
    else:
        for name in args.files:
            with open(name, "rb") as f:
                print(json.dumps(decode(f.read())), flush=True)


if __name__ == "__main__":
    main()
