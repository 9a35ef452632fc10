'use strict';
// The home dashboard (figures, lists, banners), the store's currency settings, and the profile
// form's update and password change. The profile read itself lives with sign-in (auth.js).

const crypto = require('crypto');
const normaliser = require('../normalise');

module.exports = (router, ctx) => {
  const { db } = ctx;
  const norm = normaliser(ctx);

  const sar = { id: 1, name: 'ريال سعودي', code: 'SAR', symbol: 'ر.س', position: 'right', rate: 1, status: 1, is_default: 1 };
  // The switch and the currency screen (admin.js) read rate, status and is_default too.
  db.currencies = [
    sar,
    { id: 2, name: 'دولار أمريكي', code: 'USD', symbol: '$', position: 'left', rate: 0.2667, status: 1, is_default: 0 },
    { id: 3, name: 'درهم إماراتي', code: 'AED', symbol: 'د.إ', position: 'right', rate: 0.9793, status: 1, is_default: 0 },
    { id: 4, name: 'دينار عراقي', code: 'IQD', symbol: 'د.ع', position: 'right', rate: 349.3, status: 0, is_default: 0 },
  ];
  db.currentCurrencyId = 1;

  db.banners = [
    { id: 1, title: 'عروض نهاية الموسم', imageUrl: ctx.staticUrl('banners/season-offers.png') },
    { id: 2, title: 'توصيل سريع', imageUrl: ctx.staticUrl('banners/fast-delivery.png') },
    { id: 3, title: 'تشكيلة جديدة', imageUrl: ctx.staticUrl('banners/new-arrivals.png') },
  ];

  const products = [
    ['قهوة عربية فاخرة 500 غ', 4],
    ['شاي أخضر بالنعناع', 2],
    ['زيت زيتون بكر ممتاز 1 لتر', 6],
    ['تمر سكري مفتل 1 كغ', 3],
    ['عسل سدر جبلي 500 غ', 1],
    ['أرز بسمتي 5 كغ', 5],
    ['حليب طويل الأجل 1 لتر', 7],
    ['ماء ورد طبيعي', 2],
    ['هيل حب أخضر 250 غ', 0],
  ];
  db.dashboard = {
    lowStock: products.map(([productName, qty]) => ({ productName, qty })),
    topProducts: [
      { productName: 'عسل سدر جبلي 500 غ', total_value: 18450 },
      { productName: 'قهوة عربية فاخرة 500 غ', total_value: 12980.5 },
      { productName: 'زيت زيتون بكر ممتاز 1 لتر', total_value: 9875 },
      { productName: 'تمر سكري مفتل 1 كغ', total_value: 7420.25 },
      { productName: 'أرز بسمتي 5 كغ', total_value: 5310 },
    ],
  };

  const customers = ['محمد القحطاني', 'نورة الشهري', 'عبدالله الدوسري', 'ريم الحربي', 'خالد الزهراني', 'هند العنزي', 'فهد المطيري', 'لمى السبيعي'];
  const statuses = ['pending', 'confirmed', 'assigned', 'delivered', 'canceled', 'delivered', 'assigned', 'pending'];
  const totals = [245.5, 1180, 86.75, 432, 150, 2290.4, 318, 64];

  const dayText = (offsetDays, hour, minute) => {
    const d = new Date(Date.now() - offsetDays * 24 * 3600 * 1000);
    const pad = (n) => String(n).padStart(2, '0');
    return `${d.getFullYear()}-${pad(d.getMonth() + 1)}-${pad(d.getDate())} ${pad(hour)}:${pad(minute)}`;
  };

  // Today's figures drift with the hour so the page looks alive between runs.
  const todayFigures = () => {
    const hour = new Date().getHours();
    const sales = 3250 + hour * 415.5;
    return { sales, income: Math.round(sales * 0.92 * 100) / 100, expense: 640 + hour * 22 };
  };

  router.get('/v1/store-dashboard', ctx.requireAuth, (req, res) => {
    const t = todayFigures();
    const latest = customers.map((customer, i) => ({
      id: 1048 - i,
      customer,
      total: totals[i],
      date: dayText(Math.floor(i / 3), 16 - i, (i * 17) % 60),
      status: statuses[i],
    }));
    const byStatus = (s) => 14 + statuses.filter((x) => x === s).length * 9;
    const orders = {
      pending: byStatus('pending'),
      confirmed: byStatus('confirmed'),
      assigned: byStatus('assigned'),
      delivered: 312,
      canceled: byStatus('canceled'),
    };
    orders.total_orders = orders.pending + orders.confirmed + orders.assigned + orders.delivered + orders.canceled;
    const current = db.currencies.find((c) => c.id === db.currentCurrencyId) || sar;
    return ctx.ok(res, {
      orders: {
        total_orders: orders.total_orders,
        pending: orders.pending,
        confirmed: orders.confirmed,
        assigned: orders.assigned,
        delivered: orders.delivered,
        canceled: orders.canceled,
      },
      parties: { customers: 486, suppliers: 37, total_parties: 523 },
      stock: { products: 1284, stock_qty: 23617, stock_value: 412870.75 },
      sales: { today_sales: t.sales },
      today_income: t.income,
      today_expense: t.expense,
      currency: { symbol: current.symbol, code: current.code, position: current.position },
      top_products: db.dashboard.topProducts,
      latest_orders: latest,
      low_stock: db.dashboard.lowStock,
      branches: db.branches.filter((b) => b.business_id === req.user.business_id),
    });
  });

  router.get('/v1/banners', ctx.requireAuth, (req, res) => ctx.ok(res, db.banners));

  // "/v1/store/business" (with `business_currency`, read here by the dashboard) lives with the
  // business settings in store_admin.js.

  router.get('/v1/store/currencies', ctx.requireAuth, (req, res) =>
    ctx.ok(res, {
      current: db.currencies.find((c) => c.id === db.currentCurrencyId) || null,
      currencies: db.currencies,
    }),
  );

  // --- profile form ---------------------------------------------------------------------------

  const uploads = new Map(); // file name -> { type, data }
  const publicProfile = (u) => ({
    id: u.id,
    business_id: u.business_id,
    name: u.name,
    email: u.email,
    phone: u.phone,
    role: u.role,
    image: u.image,
  });
  const text = (v) => (v === undefined || v === null ? '' : String(v)).trim();

  // Uploaded pictures are served without sign-in, like every other picture.
  router.get('/v1/media/avatars/:file', (req, res) => {
    const file = uploads.get(req.params.file);
    if (!file) return res.status(404).json({ message: 'Not Found' });
    res.set('Content-Type', file.type);
    return res.send(file.data);
  });

  router.post('/v1/store/profile', ctx.requireAuth, (req, res) => {
    const body = req.body || {};
    const name = text(body.name);
    const email = text(body.email);
    const errors = {};
    if (!name) errors.name = ['حقل الاسم مطلوب.'];
    if (!email) errors.email = ['حقل البريد الإلكتروني مطلوب.'];
    else if (!/^[^@\s]+@[^@\s]+\.[^@\s]+$/.test(email)) errors.email = ['يجب أن يكون البريد الإلكتروني عنوانًا صحيحًا.'];
    else if (db.users.some((u) => u.id !== req.user.id && u.email.toLowerCase() === email.toLowerCase()))
      errors.email = ['البريد الإلكتروني مستخدم من قبل.'];
    const image = (req.files || []).find((f) => f.fieldname === 'image');
    if (image && !/^image\//.test(image.mimetype) && !/\.(png|jpe?g|webp|gif)$/i.test(image.originalname || ''))
      errors.image = ['يجب أن يكون الملف صورة.'];
    if (Object.keys(errors).length) return ctx.fail(res, 422, Object.values(errors)[0][0], { errors });

    req.user.name = norm.text(name);
    req.user.email = norm.email(email);
    if (image) {
      // The client names every picture "profile.jpg"; the bytes say what it really is.
      const png = image.buffer.length > 4 && image.buffer.readUInt32BE(0) === 0x89504e47;
      const ext = png ? 'png' : 'jpg';
      const file = `${req.user.id}-${crypto.randomBytes(6).toString('hex')}.${ext}`;
      uploads.set(file, { type: ext === 'png' ? 'image/png' : 'image/jpeg', data: image.buffer });
      req.user.image = `${ctx.baseUrl}/api/v1/media/avatars/${file}`;
    }
    return ctx.ok(res, publicProfile(req.user), { message: 'تم تحديث الملف الشخصي بنجاح' });
  });

  router.post('/v1/store/profile/change-password', ctx.requireAuth, (req, res) => {
    const body = req.body || {};
    const current = text(body.current_password);
    const next = text(body.password);
    if (!current || !next) {
      const msg = 'كلمة المرور الحالية والجديدة مطلوبتان.';
      return ctx.fail(res, 422, msg, { errors: { password: [msg] } });
    }
    if (next.length < 6) {
      const msg = 'يجب ألا تقل كلمة المرور عن 6 أحرف.';
      return ctx.fail(res, 422, msg, { errors: { password: [msg] } });
    }
    // A wrong current password is a refusal the form shows as is.
    if (!ctx.checkPassword(current, req.user.password_hash)) {
      return res.status(200).json({ status: false, message: 'كلمة المرور الحالية غير صحيحة' });
    }
    req.user.password_hash = ctx.hashPassword(next);
    return ctx.ok(res, null, { message: 'تم تغيير كلمة المرور بنجاح' });
  });
};
