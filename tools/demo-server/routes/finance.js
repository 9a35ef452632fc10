'use strict';
// Money outside the invoices: expenses and incomes with their lookups, expense and income
// categories, users' wallets (balances that move with credits and debits, and their movements),
// and the online shop's payment methods (multipart form with a picture and nested settings).

const path = require('path');
const crypto = require('crypto');
const normaliser = require('../normalise');

const PICTURE_TYPES = { '.png': 'image/png', '.jpg': 'image/jpeg', '.jpeg': 'image/jpeg', '.webp': 'image/webp', '.gif': 'image/gif' };

module.exports = (router, ctx) => {
  const { db } = ctx;
  const norm = normaliser(ctx);
  const uploads = new Map();

  const nextId = (rows) => rows.reduce((m, r) => Math.max(m, r.id), 0) + 1;
  const idParam = (raw) => (/^\d+$/.test(String(raw)) ? Number(raw) : NaN);
  const byId = (rows, raw) => rows.find((r) => r.id === idParam(raw)) || null;
  const text = (v) => (v === undefined || v === null ? '' : String(v));
  const flag = (v) => (v === true || v === 1 || v === '1' ? 1 : 0);
  const isDate = (v) => /^\d{4}-\d{2}-\d{2}/.test(text(v));
  const invalid = (res, errors) => {
    const first = Object.values(errors)[0][0];
    return ctx.fail(res, 422, first, { errors });
  };
  const money = (n) =>
    Number(n).toLocaleString('en-US', { minimumFractionDigits: 2, maximumFractionDigits: 2 });

  db.expenseCategories = [
    { id: 1, categoryName: 'إيجار', description: 'إيجار المحل والمستودع', status: 1 },
    { id: 2, categoryName: 'رواتب', description: 'رواتب الموظفين الشهرية', status: 1 },
    { id: 3, categoryName: 'كهرباء وماء', description: '', status: 1 },
    { id: 4, categoryName: 'صيانة', description: 'صيانة الأجهزة والمعدات', status: 0 },
    { id: 5, categoryName: 'تسويق', description: 'إعلانات ومنشورات', status: 1 },
  ];
  db.incomeCategories = [
    { id: 1, categoryName: 'خدمات توصيل', description: 'رسوم التوصيل المحصلة', status: 1 },
    { id: 2, categoryName: 'تأجير مساحات', description: 'تأجير رفوف العرض للموردين', status: 1 },
    { id: 3, categoryName: 'عمولات', description: '', status: '1' },
    { id: 4, categoryName: 'أخرى', description: 'إيرادات متفرقة', status: 0 },
  ];

  const paymentTypeName = (id) => ((db.paymentTypes || []).find((p) => p.id === id) || {}).name || null;
  const branchName = (id) => (db.branches.find((b) => b.id === id) || {}).name || null;

  // --- expenses and incomes -----------------------------------------------------------------------

  const seedMoney = (kind) => {
    const purposes =
      kind === 'expense'
        ? ['إيجار شهر ديسمبر', 'رواتب الموظفين', 'فاتورة الكهرباء', 'صيانة ثلاجة العرض', 'حملة إعلانية', 'مستلزمات تغليف', 'فاتورة المياه', 'صيانة المكيفات']
        : ['رسوم توصيل طلبات الأسبوع', 'تأجير رف عرض', 'عمولة مبيعات شريك', 'بيع كراتين فارغة', 'رسوم توصيل خاصة', 'تأجير مساحة إعلانية'];
    const rows = [];
    const count = kind === 'expense' ? 8 : 26;
    for (let i = 0; i < count; i++) {
      const day = String(28 - (i % 27)).padStart(2, '0');
      const cats = kind === 'expense' ? db.expenseCategories : db.incomeCategories;
      rows.push({
        id: i + 1,
        amount: [4500, 12000, 850.5, 300, 2250, 175, 90, 1600][i % 8] + (kind === 'income' ? 40 * i : 0),
        purpose: purposes[i % purposes.length],
        referenceNo: i % 3 === 0 ? `REF-${String(1000 + i)}` : '',
        date: `2026-${i < 10 ? '12' : '11'}-${day}`,
        note: i % 4 === 1 ? 'تم الدفع نقداً من الخزنة' : '',
        category_id: cats[i % cats.length].id,
        payment_type_id: (i % 3) + 1,
        branch_id: i % 5 === 4 ? null : (i % 2) + 1,
      });
    }
    return rows;
  };
  db.expenses = seedMoney('expense');
  db.incomes = seedMoney('income');

  const moneyRoutes = (kind) => {
    const base = kind === 'expense' ? '/v1/store/expenses' : '/v1/store/incomes';
    const purposeKey = kind === 'expense' ? 'expenseFor' : 'incomeFor';
    const dateKey = kind === 'expense' ? 'expenseDate' : 'incomeDate';
    const categoryKey = kind === 'expense' ? 'expense_category_id' : 'income_category_id';
    const rows = () => (kind === 'expense' ? db.expenses : db.incomes);
    const categories = () => (kind === 'expense' ? db.expenseCategories : db.incomeCategories);
    const currency = () => {
      const c = (db.currencies || []).find((x) => x.id === db.currentCurrencyId);
      return c ? { symbol: c.symbol, code: c.code } : { symbol: '', code: 'SAR' };
    };

    const record = (r) => ({
      id: r.id,
      amount: kind === 'expense' ? { raw: r.amount, formatted: money(r.amount) } : r.amount,
      [purposeKey]: r.purpose,
      referenceNo: r.referenceNo,
      [dateKey]: r.date,
      note: r.note,
      [categoryKey]: r.category_id,
      payment_type_id: r.payment_type_id,
      branch_id: r.branch_id,
    });
    const listRow = (r) => ({
      ...record(r),
      category: (categories().find((c) => c.id === r.category_id) || {}).categoryName || null,
      payment_type: paymentTypeName(r.payment_type_id),
      branch: r.branch_id === null ? null : branchName(r.branch_id),
    });

    const filtered = (q) => {
      let list = rows().slice().sort((a, b) => (a.date < b.date ? 1 : a.date > b.date ? -1 : b.id - a.id));
      const term = text(q.q).trim();
      if (term) list = list.filter((r) => r.purpose.includes(term) || r.referenceNo.includes(term) || r.note.includes(term));
      if (isDate(q.from_date)) list = list.filter((r) => r.date >= text(q.from_date));
      if (isDate(q.to_date)) list = list.filter((r) => r.date <= text(q.to_date));
      if (/^\d+$/.test(text(q.category_id))) list = list.filter((r) => r.category_id === Number(q.category_id));
      if (/^\d+$/.test(text(q.branch_id))) list = list.filter((r) => r.branch_id === Number(q.branch_id));
      return list;
    };

    router.get(`${base}/dropdowns`, ctx.requireAuth, (req, res) =>
      ctx.ok(res, {
        categories: categories().filter((c) => flag(c.status)).map((c) => ({ id: c.id, name: c.categoryName })),
        payment_types: (db.paymentTypes || []).filter((p) => p.status === 1).map((p) => ({ id: p.id, name: p.name })),
        branches: db.branches.filter((b) => b.business_id === req.user.business_id).map((b) => ({ id: b.id, name: b.name })),
      }),
    );

    router.get(base, ctx.requireAuth, (req, res) => {
      const list = filtered(req.query).map(listRow);
      if (kind === 'expense') return ctx.ok(res, list);
      // Incomes: a paginator of 10 rows a page with the store's currency beside it.
      const perPage = 10;
      const page = /^\d+$/.test(text(req.query.page)) && Number(req.query.page) > 0 ? Number(req.query.page) : 1;
      const slice = list.slice((page - 1) * perPage, page * perPage);
      return ctx.ok(
        res,
        { current_page: page, data: slice, per_page: perPage, total: list.length, last_page: Math.max(1, Math.ceil(list.length / perPage)) },
        { currency: currency() },
      );
    });

    router.get(`${base}/:id`, ctx.requireAuth, (req, res) => {
      const row = byId(rows(), req.params.id);
      if (!row) return ctx.fail(res, 404, 'السجل غير موجود');
      return ctx.ok(res, record(row));
    });

    const validate = (body, res) => {
      const errors = {};
      const amount = Number(text(body.amount).trim());
      if (!text(body.amount).trim()) errors.amount = ['المبلغ مطلوب'];
      else if (!Number.isFinite(amount) || amount <= 0) errors.amount = ['المبلغ يجب أن يكون رقماً أكبر من صفر'];
      if (!categories().some((c) => c.id === body[categoryKey])) errors[categoryKey] = ['التصنيف غير موجود'];
      if (!(db.paymentTypes || []).some((p) => p.id === body.payment_type_id)) errors.payment_type_id = ['طريقة الدفع غير موجودة'];
      if (body.branch_id !== null && body.branch_id !== undefined && !db.branches.some((b) => b.id === body.branch_id))
        errors.branch_id = ['الفرع غير موجود'];
      if (text(body[dateKey]) && !isDate(body[dateKey])) errors[dateKey] = ['صيغة التاريخ غير صحيحة'];
      if (Object.keys(errors).length) {
        invalid(res, errors);
        return null;
      }
      return {
        amount: norm.money(amount),
        purpose: norm.text(text(body[purposeKey]).trim()),
        referenceNo: norm.text(text(body.referenceNo).trim()),
        date: isDate(body[dateKey]) ? text(body[dateKey]).slice(0, 10) : new Date().toISOString().slice(0, 10),
        note: norm.text(text(body.note).trim()),
        category_id: body[categoryKey],
        payment_type_id: body.payment_type_id,
        branch_id: body.branch_id === undefined ? null : body.branch_id,
      };
    };

    router.post(base, ctx.requireAuth, (req, res) => {
      const fields = validate(req.body || {}, res);
      if (!fields) return undefined;
      const row = { id: nextId(rows()), ...fields };
      rows().push(row);
      return ctx.ok(res, record(row), { message: 'تم الحفظ بنجاح' });
    });

    router.put(`${base}/:id`, ctx.requireAuth, (req, res) => {
      const row = byId(rows(), req.params.id);
      if (!row) return ctx.ok(res, null, { status: false, message: 'السجل غير موجود' });
      const fields = validate(req.body || {}, res);
      if (!fields) return undefined;
      Object.assign(row, fields);
      return ctx.ok(res, record(row), { message: 'تم الحفظ بنجاح' });
    });

    router.delete(`${base}/:id`, ctx.requireAuth, (req, res) => {
      const row = byId(rows(), req.params.id);
      if (!row) return ctx.ok(res, null, { status: false, message: 'السجل غير موجود' });
      rows().splice(rows().indexOf(row), 1);
      return ctx.ok(res, null, { message: 'تم الحذف' });
    });
  };
  moneyRoutes('expense');
  moneyRoutes('income');

  // --- categories ---------------------------------------------------------------------------------

  const categoryRoutes = (base, list, inUse) => {
    const validate = (body, res) => {
      const name = text(body.categoryName).trim();
      if (!name) {
        invalid(res, { categoryName: ['اسم التصنيف مطلوب'] });
        return null;
      }
      return { categoryName: norm.text(name), description: norm.text(text(body.description).trim()), status: flag(body.status) };
    };
    router.get(base, ctx.requireAuth, (req, res) => {
      const term = text(req.query.q).trim();
      return ctx.ok(res, list().filter((c) => !term || c.categoryName.includes(term) || text(c.description).includes(term)));
    });
    router.get(`${base}/:id`, ctx.requireAuth, (req, res) => {
      const row = byId(list(), req.params.id);
      if (!row) return ctx.ok(res, null, { status: false, message: 'التصنيف غير موجود' });
      return ctx.ok(res, row);
    });
    router.post(base, ctx.requireAuth, (req, res) => {
      const fields = validate(req.body || {}, res);
      if (!fields) return undefined;
      const row = { id: nextId(list()), ...fields };
      list().push(row);
      return ctx.ok(res, row, { message: 'تمت الإضافة بنجاح' });
    });
    router.put(`${base}/:id`, ctx.requireAuth, (req, res) => {
      const row = byId(list(), req.params.id);
      if (!row) return ctx.ok(res, null, { status: false, message: 'التصنيف غير موجود' });
      const fields = validate(req.body || {}, res);
      if (!fields) return undefined;
      Object.assign(row, fields);
      return ctx.ok(res, row, { message: 'تم التحديث بنجاح' });
    });
    router.delete(`${base}/:id`, ctx.requireAuth, (req, res) => {
      const row = byId(list(), req.params.id);
      if (!row) return ctx.ok(res, null, { status: false, message: 'التصنيف غير موجود' });
      if (inUse(row.id)) return ctx.ok(res, null, { status: false, message: 'لا يمكن حذف تصنيف مستخدم' });
      list().splice(list().indexOf(row), 1);
      return ctx.ok(res, null, { message: 'تم حذف التصنيف' });
    });
  };
  categoryRoutes('/v1/store/expense-categories', () => db.expenseCategories, (id) => db.expenses.some((e) => e.category_id === id));
  categoryRoutes('/v1/store/income-categories', () => db.incomeCategories, (id) => db.incomes.some((e) => e.category_id === id));

  // --- wallets ------------------------------------------------------------------------------------

  db.wallets = [
    { user: { id: 21, name: 'أحمد الشمري' }, balance: 15000, movements: [] },
    { user: { id: 22, name: 'نورة القحطاني' }, balance: 2500.5, movements: [] },
    { user: { id: 23, name: 'خالد الدوسري' }, balance: 0, movements: [] },
    { user: { id: 24, name: 'ريم الحربي' }, balance: 780, movements: [] },
  ];
  const walletStamp = (daysAgo, hour) => {
    const d = new Date(Date.UTC(2026, 11, 14 - daysAgo, hour, 15, 0));
    return d.toISOString().replace('T', ' ').slice(0, 19);
  };
  db.wallets[0].movements = [
    { id: 1, type: 'credit', amount: 20000, reason: 'شحن رصيد أول الشهر', created_at: walletStamp(6, 9) },
    { id: 2, type: 'debit', amount: 5000, reason: 'خصم مشتريات من المتجر', created_at: walletStamp(3, 14) },
  ];
  db.wallets[1].movements = [{ id: 3, type: 'credit', amount: 2500.5, reason: 'مكافأة', created_at: walletStamp(2, 11) }];
  db.wallets[3].movements = [{ id: 4, type: 'credit', amount: 780, reason: 'استرجاع مبلغ طلب ملغي', created_at: walletStamp(1, 16) }];

  const walletRow = (w) => ({ user: w.user, balance: w.balance });
  const walletOf = (raw) => db.wallets.find((w) => w.user.id === idParam(raw)) || null;

  router.get('/v1/store/wallets', ctx.requireAuth, (req, res) => {
    const term = text(req.query.q).trim();
    return ctx.ok(res, db.wallets.filter((w) => !term || w.user.name.includes(term)).map(walletRow));
  });

  const move = (type) => (req, res) => {
    const wallet = walletOf(req.params.id);
    if (!wallet) return ctx.fail(res, 404, 'المستخدم غير موجود');
    const amount = Number(text(req.body && req.body.amount).trim());
    const reason = text(req.body && req.body.reason).trim();
    if (!Number.isFinite(amount) || amount <= 0) return invalid(res, { amount: ['المبلغ يجب أن يكون رقماً أكبر من صفر'] });
    if (!reason) return invalid(res, { reason: ['السبب مطلوب'] });
    // Not enough balance: refused inside the 2xx range, as the server does.
    if (type === 'debit' && amount > wallet.balance) return ctx.ok(res, null, { status: false, message: 'الرصيد غير كافٍ' });
    const stored = norm.money(amount);
    wallet.balance = Math.round((wallet.balance + (type === 'credit' ? stored : -stored)) * 100) / 100;
    const movement = {
      id: db.wallets.reduce((m, w) => w.movements.reduce((n, x) => Math.max(n, x.id), m), 0) + 1,
      type,
      amount: stored,
      reason: norm.text(reason),
      created_at: new Date().toISOString().replace('T', ' ').slice(0, 19),
    };
    wallet.movements.unshift(movement);
    return ctx.ok(res, walletRow(wallet), { message: type === 'credit' ? 'تم شحن الرصيد' : 'تم خصم الرصيد' });
  };
  router.post('/v1/store/wallets/:id/credit', ctx.requireAuth, move('credit'));
  router.post('/v1/store/wallets/:id/debit', ctx.requireAuth, move('debit'));
  router.get('/v1/store/wallets/:id/transactions', ctx.requireAuth, (req, res) => {
    const wallet = walletOf(req.params.id);
    if (!wallet) return ctx.fail(res, 404, 'المستخدم غير موجود');
    return ctx.ok(res, wallet.movements);
  });

  // --- payment methods ----------------------------------------------------------------------------

  db.paymentMethods = [
    { id: 1, name: 'الدفع عند الاستلام', type: 'cash', gateway: '', fee_percent: null, fee_fixed: null, is_active: 1, config: null, image: '' },
    { id: 2, name: 'بطاقة مدى عند التوصيل', type: 'card', gateway: '', fee_percent: 1.5, fee_fixed: 0, is_active: true, config: null, image: '' },
    { id: 3, name: 'زين كاش', type: 'online', gateway: 'zaincash', fee_percent: 2, fee_fixed: 250, is_active: '1', config: { merchant_id: 'ZC-1029', mode: 'test' }, image: '' },
    { id: 4, name: 'Stripe', type: 'online', gateway: 'stripe', fee_percent: 2.9, fee_fixed: 1, is_active: 0, config: { keys: { public: 'pk_test_demo' } }, image: '' },
  ];

  const storePicture = (req) => {
    const file = (req.files || []).find((f) => f.fieldname === 'image_file');
    if (!file) return null;
    const ext = path.extname(file.originalname || '').toLowerCase();
    const type = PICTURE_TYPES[ext];
    if (!type) return { error: 'الملف يجب أن يكون صورة' };
    const name = `${crypto.randomBytes(8).toString('hex')}${ext}`;
    uploads.set(name, { type, bytes: file.buffer });
    return { url: `${ctx.baseUrl}/api/uploads/payment-methods/${name}` };
  };
  router.get('/uploads/payment-methods/:file', (req, res) => {
    const item = uploads.get(req.params.file);
    if (!item) return res.status(404).json({ message: 'Not Found' });
    return res.type(item.type).send(item.bytes);
  });

  const methodFields = (req, res) => {
    const body = req.body || {};
    const errors = {};
    const name = text(body.name).trim();
    if (!name) errors.name = ['اسم طريقة الدفع مطلوب'];
    if (!['cash', 'card', 'online'].includes(text(body.type))) errors.type = ['النوع غير صحيح'];
    if (!['', 'qi', 'zaincash', 'stripe', 'tap'].includes(text(body.gateway))) errors.gateway = ['بوابة الدفع غير معروفة'];
    const fee = (key) => {
      const t = text(body[key]).trim();
      if (!t) return null;
      const n = Number(t);
      if (!Number.isFinite(n) || n < 0) errors[key] = ['العمولة يجب أن تكون رقماً موجباً'];
      return n;
    };
    const feePercent = fee('fee_percent');
    const feeFixed = fee('fee_fixed');
    if (Object.keys(errors).length) {
      invalid(res, errors);
      return null;
    }
    // Bracketed form fields arrive nested (config[a][b]); none at all means no settings.
    const config = body.config === undefined || body.config === '' ? null : body.config;
    return { name: norm.text(name), type: text(body.type), gateway: text(body.gateway), fee_percent: feePercent, fee_fixed: norm.money(feeFixed),
      is_active: flag(body.is_active), config };
  };

  router.get('/v1/store/payment-methods', ctx.requireAuth, (req, res) => {
    const term = text(req.query.q).trim().toLowerCase();
    return ctx.ok(res, db.paymentMethods.filter((m) => !term || m.name.toLowerCase().includes(term)));
  });

  router.post('/v1/store/payment-methods', ctx.requireAuth, (req, res) => {
    const fields = methodFields(req, res);
    if (!fields) return undefined;
    const picture = storePicture(req);
    if (picture && picture.error) return invalid(res, { image_file: [picture.error] });
    const row = { id: nextId(db.paymentMethods), ...fields, image: picture ? picture.url : '' };
    db.paymentMethods.push(row);
    return ctx.ok(res, row, { message: 'تمت الإضافة بنجاح' });
  });

  // Updates come as POST with `_method` = PUT (multipart forms cannot be PUT by every client).
  router.post('/v1/store/payment-methods/:id', ctx.requireAuth, (req, res) => {
    const row = byId(db.paymentMethods, req.params.id);
    if (!row) return ctx.fail(res, 404, 'طريقة الدفع غير موجودة');
    if (text((req.body || {})._method).toUpperCase() !== 'PUT') return ctx.fail(res, 405, 'Method Not Allowed');
    const fields = methodFields(req, res);
    if (!fields) return undefined;
    const picture = storePicture(req);
    if (picture && picture.error) return invalid(res, { image_file: [picture.error] });
    Object.assign(row, fields);
    if (picture) row.image = picture.url;
    return ctx.ok(res, row, { message: 'تم التحديث بنجاح' });
  });

  router.patch('/v1/store/payment-methods/:id/toggle', ctx.requireAuth, (req, res) => {
    const row = byId(db.paymentMethods, req.params.id);
    if (!row) return ctx.fail(res, 404, 'طريقة الدفع غير موجودة');
    row.is_active = flag(row.is_active) ? 0 : 1;
    return ctx.ok(res, row, { message: 'تم تحديث الحالة' });
  });

  router.delete('/v1/store/payment-methods/:id', ctx.requireAuth, (req, res) => {
    const row = byId(db.paymentMethods, req.params.id);
    if (!row) return ctx.fail(res, 404, 'طريقة الدفع غير موجودة');
    db.paymentMethods.splice(db.paymentMethods.indexOf(row), 1);
    return ctx.ok(res, null, { message: 'تم الحذف بنجاح' });
  });
};
