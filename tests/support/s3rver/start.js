'use strict';
// Starts s3rver for one test run: on 127.0.0.1, on a port the system picks,
// keeping its objects in the given folder, with one bucket made at start.
// Writes the port to a file once it answers (its log goes to standard
// output), and leaves when the process that started it is gone, so a wrapper
// killed outright leaves no server behind.
//
// Usage: node start.js <folder> <bucket> <port file>

const crypto = require('crypto');
const fs = require('fs');
const S3rver = require('s3rver');

const [directory, bucket, portFile] = process.argv.slice(2);
if (!directory || !bucket || !portFile) {
  console.error('usage: node start.js <folder> <bucket> <port file>');
  process.exit(2);
}

// s3rver makes the continuation tokens of its listings with DES, which
// OpenSSL 3 keeps in its legacy provider (node --openssl-legacy-provider).
// Without it every listing longer than one page fails on the server, so
// say so now rather than answer requests with errors.
try {
  crypto.createCipheriv('des', Buffer.alloc(8), Buffer.alloc(8));
} catch (error) {
  console.error(`this Node.js cannot make s3rver's listing tokens (DES: ${error.message})`);
  process.exit(1);
}

const parent = process.ppid;
setInterval(() => {
  if (process.ppid !== parent) {
    process.exit(0);
  }
}, 500);

new S3rver({
  address: '127.0.0.1',
  port: 0,
  directory,
  silent: false,
  configureBuckets: [{ name: bucket, configs: [] }],
})
  .run()
  .then(({ port }) => {
    // Whole or not at all: the reader never sees half a number.
    fs.writeFileSync(`${portFile}.partial`, `${port}\n`);
    fs.renameSync(`${portFile}.partial`, portFile);
  })
  .catch(error => {
    console.error(error.message);
    process.exit(1);
  });
