// Realtime server of the demo backend: Socket.IO on the same HTTP server (websocket only).
// The handshake carries the bare sign-in token ({token}); clients join private channels with
// "subscribe" {channel, auth} and leave them with "unsubscribe". The server pushes events as
// (channel, data); a customer message is "message.sent" under the App.Events namespace.
//
//   module.exports = (httpServer, ctx) => { ... }   called by server.js when this file exists.

const MESSAGE_EVENT = 'App\\Events\\message\\sent';
const PERIOD_MS = 20000;

const SAMPLE_MESSAGES = [
  'السلام عليكم، هل الطلب جاهز للاستلام؟',
  'أريد الاستفسار عن سعر الجملة لهذا المنتج',
  'متى يصل التوصيل إلى حي النزهة؟',
  'شكراً لكم، وصلني الطلب بحالة ممتازة',
  'هل يتوفر هذا المنتج بلون آخر؟',
  'أرجو تعديل عنوان الشحن في طلبي الأخير',
];

module.exports = (httpServer, ctx = {}) => {
  let Server;
  try {
    ({ Server } = require('socket.io'));
  } catch (e) {
    console.warn('realtime: socket.io is not installed; the demo runs without realtime');
    return null;
  }

  // The signed-in user of a token: null when refused, {} when the backend cannot tell who it is.
  const userOf = (token) => {
    if (typeof token !== 'string' || token.trim() === '') return null;
    if (typeof ctx.isValidToken === 'function') return ctx.isValidToken(token) ? {} : null;
    if (typeof ctx.userForToken === 'function') return ctx.userForToken(token) || null;
    return {};
  };

  const io = new Server(httpServer, { transports: ['websocket'] });

  io.use((socket, next) => {
    const token = socket.handshake.auth ? socket.handshake.auth.token : undefined;
    const user = userOf(token);
    if (!user) return next(new Error('unauthorized'));
    socket.data.userId = user.id;
    return next();
  });

  io.on('connection', (socket) => {
    socket.on('subscribe', (payload) => {
      const channel = payload && typeof payload.channel === 'string' ? payload.channel : '';
      const store = /^private-store\.(\d+)$/.exec(channel);
      // A store user's channel is that user's alone.
      if (store && socket.data.userId !== undefined && Number(store[1]) !== socket.data.userId) return;
      if (store || /^private-chat\.\d+$/.test(channel)) socket.join(channel);
    });
    socket.on('unsubscribe', (payload) => {
      const channel = payload && typeof payload.channel === 'string' ? payload.channel : '';
      if (channel) socket.leave(channel);
    });
  });

  // A message sent over REST goes to everyone in its conversation's channel, its sender included.
  ctx.broadcastChat = (conversationId, message) => {
    const room = `private-chat.${conversationId}`;
    io.to(room).emit(MESSAGE_EVENT, room, message);
  };

  // Every so often a customer writes: to every joined store user channel, and to the channel of
  // the conversation it belongs to when someone has it open.
  let nextId = 5000;
  let turn = 0;
  const timer = setInterval(() => {
    const rooms = [...io.of('/').adapter.rooms.keys()];
    const storeRooms = rooms.filter((r) => r.startsWith('private-store.'));
    const chatRooms = rooms.filter((r) => r.startsWith('private-chat.'));
    if (storeRooms.length === 0 && chatRooms.length === 0) return;
    const chatRoom = chatRooms.length ? chatRooms[turn % chatRooms.length] : null;
    const message = {
      id: nextId++,
      sender_id: 100 + (turn % 5),
      body: SAMPLE_MESSAGES[turn % SAMPLE_MESSAGES.length],
      image: null,
      created_at: new Date().toISOString(),
    };
    turn += 1;
    for (const room of storeRooms) io.to(room).emit(MESSAGE_EVENT, room, message);
    if (chatRoom) io.to(chatRoom).emit(MESSAGE_EVENT, chatRoom, message);
  }, PERIOD_MS);
  timer.unref();
  httpServer.on('close', () => clearInterval(timer));

  return io;
};
