'use strict';
// Store administration: payment types, VAT rates (single and grouped), the currency switch and
// the store's language. The currency list itself is served with the dashboard (dashboard.js),
// which seeds db.currencies; handlers here read it at request time.

const normaliser = require('../normalise');

module.exports = (router, ctx) => {
  const { db } = ctx;
  const norm = normaliser(ctx);

  db.paymentTypes = [
    { id: 1, name: 'نقداً', status: 1 },
    { id: 2, name: 'بطاقة مدى', status: 1 },
    { id: 3, name: 'تحويل بنكي', status: 1 },
    { id: 4, name: 'آجل', status: 0 },
    { id: 5, name: 'محفظة إلكترونية', status: 1 },
  ];
  db.vats = [
    { id: 1, name: 'ضريبة القيمة المضافة', rate: 15, status: 1, sub_vat: null },
    { id: 2, name: 'ضريبة مخفضة', rate: 5, status: 1, sub_vat: null },
    { id: 3, name: 'ضريبة انتقائية', rate: 50.0, status: 0, sub_vat: null },
    { id: 4, name: 'ضريبة المشروبات المجمعة', rate: 65, status: 1, sub_vat: [{ id: 1 }, { id: 3 }] },
  ];
  db.languages = [
    { code: 'ar', name: 'العربية' },
    { code: 'en', name: 'English' },
    { code: 'fr', name: 'Français' },
    { code: 'ur', name: 'اردو' },
    { code: 'tr', name: 'Türkçe' },
  ];
  db.currentLanguage = 'ar';

  const nextId = (rows) => rows.reduce((m, r) => Math.max(m, r.id), 0) + 1;
  const byId = (rows, id) => rows.find((r) => r.id === Number(id));
  const flag = (v) => (Number(v) === 1 || v === true ? 1 : 0);
  const statusFilter = (rows, status) => {
    if (status === 'active') return rows.filter((r) => r.status === 1);
    if (status === 'inactive') return rows.filter((r) => r.status !== 1);
    return rows;
  };
  const needName = (req, res) => {
    const name = typeof req.body.name === 'string' ? req.body.name.trim() : '';
    if (!name) {
      ctx.fail(res, 422, 'الاسم مطلوب', { errors: { name: ['الاسم مطلوب'] } });
      return null;
    }
    return norm.text(name);
  };

  // --- payment types ------------------------------------------------------------------------------

  router.get('/v1/store/payment-types', ctx.requireAuth, (req, res) =>
    ctx.ok(res, statusFilter(db.paymentTypes, req.query.status)),
  );

  router.post('/v1/store/payment-types/status', ctx.requireAuth, (req, res) => {
    const row = byId(db.paymentTypes, req.body.id);
    if (!row) return ctx.ok(res, null, { status: false, message: 'طريقة الدفع غير موجودة' });
    row.status = flag(req.body.status);
    return ctx.ok(res, row, { message: 'تم تحديث الحالة' });
  });

  router.post('/v1/store/payment-types', ctx.requireAuth, (req, res) => {
    const name = needName(req, res);
    if (name === null) return undefined;
    const row = { id: nextId(db.paymentTypes), name, status: flag(req.body.status) };
    db.paymentTypes.push(row);
    return ctx.ok(res, row, { message: 'تمت إضافة طريقة الدفع' });
  });

  router.put('/v1/store/payment-types/:id', ctx.requireAuth, (req, res) => {
    const row = byId(db.paymentTypes, req.params.id);
    if (!row) return ctx.ok(res, null, { status: false, message: 'طريقة الدفع غير موجودة' });
    const name = needName(req, res);
    if (name === null) return undefined;
    Object.assign(row, { name, status: flag(req.body.status) });
    return ctx.ok(res, row, { message: 'تم تحديث طريقة الدفع' });
  });

  router.delete('/v1/store/payment-types/:id', ctx.requireAuth, (req, res) => {
    const row = byId(db.paymentTypes, req.params.id);
    if (!row) return ctx.ok(res, null, { status: false, message: 'طريقة الدفع غير موجودة' });
    db.paymentTypes = db.paymentTypes.filter((r) => r !== row);
    return ctx.ok(res, null, { message: 'تم الحذف' });
  });

  // --- VAT rates ---------------------------------------------------------------------------------

  // A group's rate is the sum of its members'; its members are listed by id.
  const present = (v) => {
    if (!Array.isArray(v.sub_vat)) return { ...v, sub_vat: null };
    const members = v.sub_vat.map((m) => byId(db.vats, m.id)).filter(Boolean);
    const rate = members.reduce((s, m) => s + Number(m.rate || 0), 0);
    return { ...v, rate, sub_vat: members.map((m) => ({ id: m.id, name: m.name, rate: m.rate })) };
  };

  router.get('/v1/store/vats', ctx.requireAuth, (req, res) => {
    let rows = db.vats;
    if (req.query.type === 'single') rows = rows.filter((v) => !Array.isArray(v.sub_vat));
    if (req.query.type === 'group') rows = rows.filter((v) => Array.isArray(v.sub_vat));
    return ctx.ok(res, statusFilter(rows, req.query.status).map(present));
  });

  router.post('/v1/store/vats/status', ctx.requireAuth, (req, res) => {
    const row = byId(db.vats, req.body.id);
    if (!row) return ctx.ok(res, null, { status: false, message: 'الضريبة غير موجودة' });
    row.status = flag(req.body.status);
    return ctx.ok(res, present(row), { message: 'تم تحديث الحالة' });
  });

  const vatFields = (req, res) => {
    const name = needName(req, res);
    if (name === null) return null;
    const fields = { name, status: flag(req.body.status) };
    if (Array.isArray(req.body.vat_ids)) {
      const ids = req.body.vat_ids.map(Number).filter((id) => {
        const v = byId(db.vats, id);
        return v && !Array.isArray(v.sub_vat);
      });
      if (!ids.length) {
        ctx.fail(res, 422, 'اختر ضرائب للمجموعة', { errors: { vat_ids: ['اختر ضرائب للمجموعة'] } });
        return null;
      }
      return { ...fields, rate: 0, sub_vat: ids.map((id) => ({ id })) };
    }
    const rate = Number(req.body.rate);
    if (req.body.rate === undefined || req.body.rate === '' || !Number.isFinite(rate)) {
      ctx.fail(res, 422, 'النسبة غير صحيحة', { errors: { rate: ['النسبة غير صحيحة'] } });
      return null;
    }
    return { ...fields, rate, sub_vat: null };
  };

  router.post('/v1/store/vats', ctx.requireAuth, (req, res) => {
    const fields = vatFields(req, res);
    if (!fields) return undefined;
    const row = { id: nextId(db.vats), ...fields };
    db.vats.push(row);
    return ctx.ok(res, present(row), { message: 'تمت إضافة الضريبة' });
  });

  router.put('/v1/store/vats/:id', ctx.requireAuth, (req, res) => {
    const row = byId(db.vats, req.params.id);
    if (!row) return ctx.ok(res, null, { status: false, message: 'الضريبة غير موجودة' });
    const fields = vatFields(req, res);
    if (!fields) return undefined;
    Object.assign(row, fields);
    return ctx.ok(res, present(row), { message: 'تم تحديث الضريبة' });
  });

  router.delete('/v1/store/vats/:id', ctx.requireAuth, (req, res) => {
    const row = byId(db.vats, req.params.id);
    if (!row) return ctx.ok(res, null, { status: false, message: 'الضريبة غير موجودة' });
    const usedBy = db.vats.find((v) => Array.isArray(v.sub_vat) && v.sub_vat.some((m) => m.id === row.id));
    if (usedBy) return ctx.ok(res, null, { status: false, message: `الضريبة مستخدمة في المجموعة «${usedBy.name}»` });
    db.vats = db.vats.filter((v) => v !== row);
    return ctx.ok(res, null, { message: 'تم الحذف' });
  });

  // --- currency and language ---------------------------------------------------------------------

  router.post('/v1/store/currencies/switch', ctx.requireAuth, (req, res) => {
    const currency = byId(db.currencies || [], req.body.currency_id);
    if (!currency) return ctx.ok(res, null, { status: false, message: 'العملة غير موجودة' });
    if (!(currency.status === 1 || currency.status === true)) {
      return ctx.ok(res, null, { status: false, message: 'العملة غير فعالة' });
    }
    db.currentCurrencyId = currency.id;
    return ctx.ok(res, { current: { currency_id: currency.id, ...currency } }, { message: 'تم تغيير العملة' });
  });

  router.get('/v1/store/languages', ctx.requireAuth, (req, res) =>
    ctx.ok(res, { languages: db.languages, current: db.currentLanguage }),
  );

  router.post('/v1/store/languages', ctx.requireAuth, (req, res) => {
    const lang = typeof req.body.lang === 'string' ? req.body.lang.trim() : '';
    if (!db.languages.some((l) => l.code === lang)) {
      return ctx.ok(res, null, { status: false, message: 'اللغة غير مدعومة' });
    }
    db.currentLanguage = lang;
    return ctx.ok(res, { current: lang }, { message: 'تم تحديث اللغة' });
  });
};
