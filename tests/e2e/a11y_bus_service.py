#!/usr/bin/python3
"""org.a11y.Bus on the test's own session bus, as at-spi-bus-launcher gives it
on a desktop: it names the accessibility bus given (ADDRESS) and says a
screen reader is on, which is how a toolkit finds the bus and turns its
bridge on. Prints "ready" once it owns the name.

    a11y_bus_service.py ADDRESS
"""
import sys

from gi.repository import Gio, GLib

INTERFACES = """
<node>
  <interface name="org.a11y.Bus">
    <method name="GetAddress"><arg type="s" direction="out"/></method>
  </interface>
  <interface name="org.a11y.Status">
    <property name="IsEnabled" type="b" access="readwrite"/>
    <property name="ScreenReaderEnabled" type="b" access="readwrite"/>
  </interface>
</node>
"""


def main():
    address = sys.argv[1]
    node = Gio.DBusNodeInfo.new_for_xml(INTERFACES)
    loop = GLib.MainLoop()

    def call(connection, sender, path, interface, method, parameters, invocation):
        if method == "GetAddress":
            invocation.return_value(GLib.Variant("(s)", (address,)))
        else:
            invocation.return_dbus_error("org.freedesktop.DBus.Error.UnknownMethod", method)

    def get(connection, sender, path, interface, name):
        return GLib.Variant("b", True)

    def acquired(connection, name):
        print("ready", flush=True)

    def bus_acquired(connection, name):
        for interface in node.interfaces:
            connection.register_object("/org/a11y/bus", interface, call, get, None)

    Gio.bus_own_name(Gio.BusType.SESSION, "org.a11y.Bus", Gio.BusNameOwnerFlags.NONE, bus_acquired, acquired,
                     lambda *_: loop.quit())
    loop.run()


if __name__ == "__main__":
    main()
