'use strict';
// Shipping companies: list with search, create, update and delete (JSON bodies).

const normaliser = require('../normalise');

module.exports = (router, ctx) => {
  const norm = normaliser(ctx);
  const db = {
    companies: [
      { id: 1, name: 'شركة السريع للتوصيل', city: 'بغداد', cost: 5000.0, days: 1 },
      { id: 2, name: 'توصيل المدينة', city: 'البصرة', cost: 3000, days: 2 },
      { id: 3, name: 'البرق إكسبرس', city: 'أربيل', cost: 7500.5, days: 3 },
      { id: 4, name: 'النجمة للشحن', city: '', cost: 10000, days: 4 },
    ],
    nextId: 5,
  };
  ctx.db.shippingCompanies = db.companies;

  const num = (v) => (typeof v === 'number' && Number.isFinite(v) ? v : null);
  const read = (b) => {
    const name = typeof b.name === 'string' ? b.name.trim() : '';
    const errors = {};
    if (!name) errors.name = ['اسم الشركة مطلوب'];
    if (b.cost != null && num(b.cost) === null) errors.cost = ['التكلفة يجب أن تكون رقماً'];
    if (b.days != null && !Number.isInteger(b.days)) errors.days = ['عدد الأيام يجب أن يكون عدداً صحيحاً'];
    return {
      errors,
      record: { name: norm.text(name), city: typeof b.city === 'string' ? norm.text(b.city) : '', cost: norm.money(num(b.cost) ?? 0),
        days: Number.isInteger(b.days) ? b.days : 0 },
    };
  };
  const find = (param) => (/^\d+$/.test(param) ? db.companies.find((c) => c.id === Number(param)) : undefined);

  router.get('/v1/store/shipping-companies', ctx.requireAuth, (req, res) => {
    const q = String(req.query.q || '').trim().toLowerCase();
    const rows = q ? db.companies.filter((c) => c.name.toLowerCase().includes(q) || c.city.toLowerCase().includes(q)) : db.companies;
    ctx.ok(res, rows);
  });

  router.post('/v1/store/shipping-companies', ctx.requireAuth, (req, res) => {
    const { errors, record } = read(req.body || {});
    if (Object.keys(errors).length) return ctx.fail(res, 422, Object.values(errors)[0][0], { errors });
    // Normalised, a deleted newest company's id is given again, as in the store's other whole lists.
    const id = norm.on() ? Math.max(0, ...db.companies.map((c) => c.id)) + 1 : db.nextId++;
    const company = { id, ...record };
    db.companies.push(company);
    ctx.ok(res, company);
  });

  router.put('/v1/store/shipping-companies/:id', ctx.requireAuth, (req, res) => {
    const company = find(req.params.id);
    if (!company) return ctx.fail(res, 404, 'شركة الشحن غير موجودة');
    const { errors, record } = read(req.body || {});
    if (Object.keys(errors).length) return ctx.fail(res, 422, Object.values(errors)[0][0], { errors });
    Object.assign(company, record);
    ctx.ok(res, company);
  });

  router.delete('/v1/store/shipping-companies/:id', ctx.requireAuth, (req, res) => {
    const company = find(req.params.id);
    if (!company) return ctx.fail(res, 404, 'شركة الشحن غير موجودة');
    db.companies.splice(db.companies.indexOf(company), 1);
    ctx.ok(res, null, { message: 'تم الحذف' });
  });
};
