#!/usr/bin/env node
// Stands in for the program when a window test must know how the program ended: starts it with the
// same arguments and environment, hands on the signals sent to it, and writes "exit N" or
// "signal NAME" to the file named by TV_EXIT_RECORD once it has ended. Beside it, in
// "<record>.started", it writes the program's process id, display and session bus, so that a test
// can signal the program or start a second one in the same desktop session.

import { spawn } from "node:child_process";
import fs from "node:fs";

const record = process.env.TV_EXIT_RECORD;
const child = spawn(process.env.TV_RECORDED_PROGRAM, process.argv.slice(2), { stdio: "inherit" });
fs.writeFileSync(`${record}.started`, JSON.stringify({
  pid: child.pid, display: process.env.DISPLAY, xauthority: process.env.XAUTHORITY,
  bus: process.env.DBUS_SESSION_BUS_ADDRESS,
}));
for (const signal of ["SIGTERM", "SIGINT", "SIGHUP"]) process.on(signal, () => child.kill(signal));
child.on("exit", (code, signal) => {
  fs.writeFileSync(record, signal ? `signal ${signal}` : `exit ${code}`);
  process.exit(code ?? 1);
});
