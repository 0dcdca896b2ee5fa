// An S3 service on loopback that answers while the program starts and can then be silenced: from
// then on it accepts requests and never answers them. The stalled-store window test and the window
// benchmark share it.

import net from "node:net";

// Answers 404 to reads and 200 to writes until silenced; from then on every request is read and
// left unanswered.
export function silencedS3() {
  const sockets = new Set();
  const state = { silent: false, unanswered: 0 };
  const server = net.createServer((socket) => {
    sockets.add(socket);
    socket.on("close", () => sockets.delete(socket));
    socket.on("error", () => {});
    let buffer = Buffer.alloc(0);
    let continued = false;
    socket.on("data", (chunk) => {
      buffer = Buffer.concat([buffer, chunk]);
      for (let end; (end = buffer.indexOf("\r\n\r\n")) >= 0;) {
        const head = buffer.subarray(0, end).toString("latin1");
        const length = Number(/\r\ncontent-length:\s*(\d+)/i.exec(head)?.[1] ?? 0);
        if (buffer.length < end + 4 + length) {
          if (!continued && /\r\nexpect:\s*100-continue/i.test(head)) socket.write("HTTP/1.1 100 Continue\r\n\r\n");
          continued = true;
          return;
        }
        buffer = buffer.subarray(end + 4 + length);
        continued = false;
        if (state.silent) {
          state.unanswered++;
          continue;
        }
        const method = head.slice(0, head.indexOf(" "));
        const body = method === "GET" ? "<Error><Code>NoSuchKey</Code></Error>" : "";
        const status = method === "PUT" ? "200 OK" : "404 Not Found";
        socket.write(`HTTP/1.1 ${status}\r\nContent-Length: ${Buffer.byteLength(body)}\r\n\r\n${body}`);
      }
    });
  });
  return {
    state,
    listen: () => new Promise((resolve) => server.listen(0, "127.0.0.1", () => resolve(`http://127.0.0.1:${server.address().port}`))),
    close: () => {
      for (const socket of sockets) socket.destroy();
      return new Promise((resolve) => server.close(resolve));
    },
  };
}
