// The processes a test started, read from /proc: those below a process, and whether one of them
// listens on a port.

import fs from "node:fs/promises";

async function processTree() {
  const parents = new Map();
  for (const entry of await fs.readdir("/proc")) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = await fs.readFile(`/proc/${entry}/stat`, "utf8");
      parents.set(Number(entry), Number(stat.slice(stat.lastIndexOf(")") + 2).split(" ")[1]));
    } catch {
      // The process ended meanwhile.
    }
  }
  return parents;
}

/** The ids of the processes below `root`. */
export async function processesBelow(root) {
  const parents = await processTree();
  return [...parents.keys()].filter((pid) => {
    for (let p = parents.get(pid); p; p = parents.get(p)) if (p === root) return true;
    return false;
  });
}

// The socket inodes listening on `port`, from the kernel's tables of TCP sockets.
async function listeningSockets(port) {
  const hex = `:${port.toString(16).toUpperCase().padStart(4, "0")}`;
  const inodes = new Set();
  for (const table of ["/proc/net/tcp", "/proc/net/tcp6"]) {
    const text = await fs.readFile(table, "utf8").catch(() => "");
    for (const line of text.split("\n").slice(1)) {
      const [, local, , state, , , , , , inode] = line.trim().split(/\s+/);
      if (local?.endsWith(hex) && state === "0A") inodes.add(`socket:[${inode}]`);
    }
  }
  return inodes;
}

/**
 * Whether a process below `root` listens on `port`: another test's driver can take a port between
 * the look for a free one and this driver's start, and would then answer in its place.
 */
export async function listensBelow(root, port) {
  const sockets = await listeningSockets(port);
  if (sockets.size === 0) return false;
  for (const pid of await processesBelow(root)) {
    const fds = await fs.readdir(`/proc/${pid}/fd`).catch(() => []);
    for (const fd of fds) if (sockets.has(await fs.readlink(`/proc/${pid}/fd/${fd}`).catch(() => ""))) return true;
  }
  return false;
}
