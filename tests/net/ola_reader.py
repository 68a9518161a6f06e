#!/usr/bin/python3
"""Prints every DMX update that olad passes on for the universes named on the
command line, as it arrives: one line per update,
    <CLOCK_MONOTONIC ns> <universe> <slots in hex>
after a line "ready" once olad has confirmed every registration. Ends when
olad goes away or on SIGTERM.

Run with Debian's /usr/bin/python3: the OLA client (package ola-python) is
installed for it."""
import signal
import sys
import time

from ola.ClientWrapper import ClientWrapper

universes = [int(word) for word in sys.argv[1:]]
wrapper = ClientWrapper()
client = wrapper.Client()
signal.signal(signal.SIGTERM, lambda *_: wrapper.Stop())
confirmed = []


def Printer(universe):
    def Print(data):
        print(time.monotonic_ns(), universe, bytes(data).hex(), flush=True)
    return Print


def Registered(status):
    if not status.Succeeded():
        print("register failed:", status.message, file=sys.stderr, flush=True)
        wrapper.Stop()
        return
    confirmed.append(1)
    if len(confirmed) == len(universes):
        print("ready", flush=True)


for universe in universes:
    client.RegisterUniverse(universe, client.REGISTER, Printer(universe), Registered)
wrapper.Run()
