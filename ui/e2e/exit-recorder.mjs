#!/usr/bin/env node
// Stands in for the program when a window test must know how the program ended: starts it with the
// same arguments and environment, hands on the signals sent to it, and writes "exit N" or
// "signal NAME" to the file named by TV_EXIT_RECORD once it has ended. Beside it, in
// "<record>.started", it writes the program's process id, display and session bus, so that a test
// can signal the program or start a second one in the same desktop session.
//
// WebKitWebDriver (2.54 and later) ends the process it launched with SIGKILL once it has closed the
// view, while the program may still be leaving. So that process only starts a second copy of this
// script, the keeper, and ends with it; the keeper, which the driver does not know of, starts the
// program and writes the record.

import { spawn } from "node:child_process";
import fs from "node:fs";
import { fileURLToPath } from "node:url";

const keeperMark = "TV_EXIT_RECORDER_KEEPER";

// Runs `command`, hands on the signals this process gets, and calls `ended` once it has ended.
function run(command, args, env, ended) {
  const child = spawn(command, args, { stdio: "inherit", env });
  for (const signal of ["SIGTERM", "SIGINT", "SIGHUP"]) process.on(signal, () => child.kill(signal));
  child.on("exit", (code, signal) => {
    ended(code, signal);
    process.exit(code ?? 1);
  });
  return child;
}

const args = process.argv.slice(2);
if (process.env[keeperMark]) {
  const env = { ...process.env };
  delete env[keeperMark];
  const record = env.TV_EXIT_RECORD;
  const child = run(env.TV_RECORDED_PROGRAM, args, env, (code, signal) => {
    fs.writeFileSync(record, signal ? `signal ${signal}` : `exit ${code}`);
  });
  fs.writeFileSync(`${record}.started`, JSON.stringify({
    pid: child.pid, display: env.DISPLAY, xauthority: env.XAUTHORITY, bus: env.DBUS_SESSION_BUS_ADDRESS,
  }));
} else {
  run(process.execPath, [fileURLToPath(import.meta.url), ...args], { ...process.env, [keeperMark]: "1" }, () => {});
}
