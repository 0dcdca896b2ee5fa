// Runs s3rver for the object store tests on 127.0.0.1 at a port the system picks.
//   node serve.js <node_modules> <data folder> <request log> <bucket>...
// Prints the port once listening, appends "METHOD URL" for every request to the log before
// handling it, and exits when its standard input closes (so it never outlives the test).
'use strict';
const fs = require('fs');
const http = require('http');
const path = require('path');

const [modules, directory, log, ...buckets] = process.argv.slice(2);
const S3rver = require(path.join(modules, 's3rver'));

async function main() {
  const s3 = new S3rver({
    silent: true,
    directory,
    vhostBuckets: false,
    configureBuckets: buckets.map((name) => ({ name })),
  });
  await s3.configureBuckets();
  const handle = s3.callback();
  const server = http.createServer((request, response) => {
    fs.appendFileSync(log, `${request.method} ${request.url}\n`);
    handle(request, response);
  });
  server.listen(0, '127.0.0.1', () => {
    process.stdout.write(`${server.address().port}\n`);
  });
  process.stdin.on('end', () => process.exit(0));
  process.stdin.resume();
}

main().catch((error) => {
  process.stderr.write(`${error.stack}\n`);
  process.exit(1);
});
