// Loaded before the record store (node -r): it listens on 127.0.0.1 only,
// on the port the kernel picks, and tells the process that started it which.
// Its test sign-in must not be reachable from another machine.
'use strict';
const net = require('node:net');

const listen = net.Server.prototype.listen;
net.Server.prototype.listen = function (port, ...rest) {
  const done = rest.find((a) => typeof a === 'function');
  this.once('listening', () => {
    if (process.send) process.send({ port: this.address().port });
  });
  return listen.call(this, typeof port === 'number' ? port : 0, '127.0.0.1', ...(done ? [done] : []));
};
