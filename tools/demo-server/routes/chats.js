'use strict';
// Conversations with online-shop customers: the list, one conversation's history, sending,
// the read mark, and starting a conversation with a customer. A sent message is broadcast on
// the conversation's channel (to its sender too) when the realtime server runs.

const normaliser = require('../normalise');

module.exports = (router, ctx) => {
  const { db } = ctx;
  const norm = normaliser(ctx);
  const now = Date.now();
  const at = (minutesAgo) => {
    const d = new Date(now - minutesAgo * 60000);
    const p = (n) => String(n).padStart(2, '0');
    return `${d.getFullYear()}-${p(d.getMonth() + 1)}-${p(d.getDate())} ${p(d.getHours())}:${p(d.getMinutes())}:${p(d.getSeconds())}`;
  };

  const customers = [
    { id: 31, user_id: 101, name: 'أحمد الشمري', phone: '0551112233', image: '' },
    { id: 32, user_id: 102, name: 'نورة القحطاني', phone: '0564445566', image: '' },
    { id: 33, user_id: 103, name: 'خالد الدوسري', phone: '0537778899', image: '' },
    { id: 34, user_id: 104, name: 'ريم الحربي', phone: '', image: '' },
    { id: 35, user_id: 105, name: 'فهد المطيري', phone: '0509990011', image: '' },
  ];
  const staff = (db.users && db.users[0] && db.users[0].id) || 7;

  // [customer index, [[from customer?, text, minutes ago], ...], unread]
  const seed = [
    [0, [[true, 'السلام عليكم، هل طلبي رقم 1045 جاهز؟', 190], [false, 'وعليكم السلام، نعم جاهز ويمكنك استلامه اليوم', 185], [true, 'ممتاز، سأمر بعد العصر إن شاء الله', 12]], 2],
    [1, [[true, 'هل يتوفر عسل السدر بحجم 1 كغ؟', 300], [false, 'متوفر حالياً بحجم 500 غ فقط، ونتوقع وصول الحجم الأكبر الأسبوع القادم', 290]], 0],
    [2, [[true, 'أريد تغيير عنوان التوصيل لطلبي الأخير', 75], [true, 'العنوان الجديد: حي الملقا، شارع أنس بن مالك', 74], [true, 'هل وصلتكم رسالتي؟', 40]], 3],
    [3, [[false, 'مرحباً ريم، تم شحن طلبك وسيصلك خلال يومين', 1500]], 0],
    [4, [], 0],
  ];

  let nextMessageId = 1;
  db.chats = seed.map(([ci, lines, unread], i) => {
    const customer = customers[ci];
    const messages = lines.map(([fromCustomer, body, ago]) => ({
      id: nextMessageId++,
      conversation_id: 11 + i,
      sender_id: fromCustomer ? customer.user_id : staff,
      body,
      image: null,
      created_at: at(ago),
    }));
    return { id: 11 + i, customer, messages, unread, created_at: at(lines.length ? lines[0][2] + 5 : 2000) };
  });

  const row = (c) => {
    const last = c.messages[c.messages.length - 1];
    return {
      id: c.id,
      customer: { ...c.customer },
      last_message: last ? last.body : '',
      updated_at: last ? last.created_at : c.created_at,
      unread: c.unread,
    };
  };
  const latest = (c) => (c.messages.length ? c.messages[c.messages.length - 1].created_at : c.created_at);
  const find = (req, res) => {
    const id = /^\d+$/.test(req.params.id) ? Number(req.params.id) : NaN;
    const conv = db.chats.find((c) => c.id === id);
    if (!conv) ctx.fail(res, 404, 'المحادثة غير موجودة');
    return conv;
  };

  router.get('/v1/store/chats', ctx.requireAuth, (req, res) => {
    const rows = [...db.chats].sort((a, b) => (latest(a) < latest(b) ? 1 : -1)).map(row);
    ctx.ok(res, rows);
  });

  router.post('/v1/store/chats/start', ctx.requireAuth, (req, res) => {
    const owner = req.body ? req.body.owner_id : undefined;
    if (owner === undefined || owner === null || !/^\d+$/.test(String(owner))) {
      return ctx.fail(res, 422, 'رقم المستخدم مطلوب', { errors: { owner_id: ['رقم المستخدم مطلوب'] } });
    }
    const userId = Number(owner);
    let conv = db.chats.find((c) => Number(c.customer.user_id) === userId);
    if (!conv) {
      const known = (db.customers || []).find((c) => Number(c.user_id) === userId);
      const customer = known
        ? { id: known.id, user_id: userId, name: known.name, phone: known.phone || '', image: known.image || '' }
        : { id: null, user_id: userId, name: null, phone: '', image: '' };
      conv = { id: Math.max(10, ...db.chats.map((c) => c.id)) + 1, customer, messages: [], unread: 0, created_at: at(0) };
      db.chats.push(conv);
    }
    return ctx.ok(res, { id: conv.id });
  });

  router.get('/v1/store/chats/:id/messages', ctx.requireAuth, (req, res) => {
    const conv = find(req, res);
    if (conv) ctx.ok(res, conv.messages);
  });

  router.post('/v1/store/chats/:id/send', ctx.requireAuth, (req, res) => {
    const conv = find(req, res);
    if (!conv) return undefined;
    const body = req.body && typeof req.body.body === 'string' ? req.body.body.trim() : '';
    if (!body) return ctx.fail(res, 422, 'نص الرسالة مطلوب', { errors: { body: ['نص الرسالة مطلوب'] } });
    const message = {
      id: Math.max(0, ...db.chats.flatMap((c) => c.messages.map((m) => m.id))) + 1,
      conversation_id: conv.id,
      sender_id: req.user.id,
      body: norm.text(body),
      image: null,
      created_at: at(0),
    };
    conv.messages.push(message);
    if (typeof ctx.broadcastChat === 'function') ctx.broadcastChat(conv.id, message);
    return ctx.ok(res, message);
  });

  router.post('/v1/store/chats/:id/read', ctx.requireAuth, (req, res) => {
    const conv = find(req, res);
    if (!conv) return undefined;
    conv.unread = 0;
    return ctx.ok(res, null);
  });
};
