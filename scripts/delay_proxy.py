#!/usr/bin/env python3
"""A TCP forwarder that holds every chunk it passes on for a fixed delay in each direction, so that a
round trip to the server costs what it costs on an office network.
    delay_proxy.py <listen_port> <server_port> <delay_ms_each_way> [server_host]
Threads and time.sleep rather than an event loop: an event loop's timers round up to whole milliseconds."""
import queue
import socket
import sys
import threading
import time


def pump(src, dst, delay):
    chunks = queue.Queue()

    def send():
        while True:
            due, data = chunks.get()
            if data is None:
                break
            wait = due - time.monotonic()
            if wait > 0:
                time.sleep(wait)
            try:
                dst.sendall(data)
            except OSError:
                break
        try:
            dst.shutdown(socket.SHUT_WR)
        except OSError:
            pass

    sender = threading.Thread(target=send, daemon=True)
    sender.start()
    while True:
        try:
            data = src.recv(262144)
        except OSError:
            data = b""
        if not data:
            break
        # Each chunk leaves at its own arrival time plus the delay: a stream keeps its pace.
        chunks.put((time.monotonic() + delay, data))
    chunks.put((0, None))
    sender.join()


def serve(client, host, server_port, delay):
    server = socket.create_connection((host, server_port))
    for s in (client, server):
        s.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
    back = threading.Thread(target=pump, args=(server, client, delay), daemon=True)
    back.start()
    pump(client, server, delay)
    back.join()
    client.close()
    server.close()


def main():
    listen_port, server_port, delay_ms = int(sys.argv[1]), int(sys.argv[2]), float(sys.argv[3])
    host = sys.argv[4] if len(sys.argv) > 4 else "127.0.0.1"
    listener = socket.create_server(("127.0.0.1", listen_port))
    while True:
        client, _ = listener.accept()
        threading.Thread(target=serve, args=(client, host, server_port, delay_ms / 1000.0), daemon=True).start()


if __name__ == "__main__":
    main()
