'use strict';
// Categories, brands and units: the flat classifications of the store's products.
// Categories and brands take multipart bodies with an optional picture (`icon`); an update of
// either may come as PUT, or as a POST with "_method=PUT" in the query (the form override).
// Units take JSON. Uploaded pictures are kept in memory and served under /api/uploads/catalogue.

const crypto = require('crypto');
const path = require('path');
const normaliser = require('../normalise');

const VARIATIONS = ['variationCapacity', 'variationColor', 'variationSize', 'variationType', 'variationWeight'];
const PICTURE_TYPES = { '.png': 'image/png', '.jpg': 'image/jpeg', '.jpeg': 'image/jpeg', '.webp': 'image/webp', '.gif': 'image/gif' };

// A flag as forms and JSON send it; undefined when absent or unreadable.
function flag(v) {
  if (v === true || v === 1 || v === '1' || v === 'true') return true;
  if (v === false || v === 0 || v === '0' || v === 'false') return false;
  return undefined;
}

function text(v) {
  return typeof v === 'string' ? v.trim() : typeof v === 'number' ? String(v) : '';
}

module.exports = (router, ctx) => {
  const { db } = ctx;
  const norm = normaliser(ctx);
  const uploads = new Map(); // file name -> { type, bytes }

  const categoryNames = ['مشروبات', 'ألبان وأجبان', 'معلبات', 'حلويات وسكاكر', 'منظفات', 'مخبوزات', 'بهارات وتوابل', 'أرز وحبوب'];
  db.categories = categoryNames.map((name, i) => ({
    id: i + 1,
    name,
    icon: ctx.staticUrl(`catalogue/category-${i + 1}.png`),
    status: i !== 5,
    variationCapacity: i === 0 || i === 4,
    variationColor: false,
    variationSize: i === 0 || i === 7,
    variationType: i === 3,
    variationWeight: i === 6 || i === 7,
  }));
  // One without a picture, to show the placeholder.
  db.categories.push({ id: 9, name: 'خضروات وفواكه طازجة', icon: null, status: true,
    variationCapacity: false, variationColor: false, variationSize: false, variationType: false, variationWeight: true });

  const brandSeed = [
    ['الريف', 'منتجات ألبان من مزارع محلية'],
    ['الواحة', 'مياه ومشروبات طبيعية'],
    ['النخيل', 'تمور وحلويات تقليدية'],
    ['الصافي', 'زيوت وسمن'],
    ['الجود', ''],
    ['البركة', 'بهارات وتوابل مختارة'],
    ['الأصيل', 'أرز وحبوب فاخرة'],
    ['الندى', 'منظفات ومعطرات منزلية'],
  ];
  db.brands = brandSeed.map(([name, description], i) => ({
    id: i + 1,
    name,
    description,
    icon: ctx.staticUrl(`catalogue/brand-${i + 1}.png`),
    status: i !== 4,
  }));

  db.units = [
    { id: 1, name: 'قطعة', status: 1 },
    { id: 2, name: 'كرتون', status: 1 },
    { id: 3, name: 'باكيت', status: 1 },
    { id: 4, name: 'كيلوغرام', status: 1 },
    { id: 5, name: 'لتر', status: 1 },
    { id: 6, name: 'درزن', status: 0 },
    { id: 7, name: 'علبة', status: 1 },
    { id: 8, name: 'كيس', status: 0 },
  ];

  const nextId = (list) => list.reduce((m, r) => Math.max(m, r.id), 0) + 1;
  const findById = (list, raw) => {
    const id = /^\d+$/.test(String(raw)) ? Number(raw) : NaN;
    return list.find((r) => r.id === id) || null;
  };

  // Keeps an uploaded `icon` picture and gives its URL; null when none came or it is not a picture.
  const storeIcon = (req) => {
    const file = (req.files || []).find((f) => f.fieldname === 'icon');
    if (!file) return null;
    const ext = path.extname(file.originalname || '').toLowerCase();
    const type = PICTURE_TYPES[ext];
    if (!type) return { error: 'The icon must be an image.' };
    const name = `${crypto.randomBytes(8).toString('hex')}${ext}`;
    uploads.set(name, { type, bytes: file.buffer });
    return { url: `${ctx.baseUrl}/api/uploads/catalogue/${name}` };
  };

  router.get('/uploads/catalogue/:file', (req, res) => {
    const item = uploads.get(req.params.file);
    if (!item) return res.status(404).json({ message: 'Not Found' });
    res.type(item.type).send(item.bytes);
  });

  // Categories and brands share their handlers; `kind` says what differs.
  const classification = (base, list, kind) => {
    const validationError = (res, field, message) =>
      ctx.fail(res, 422, message, { errors: { [field]: [message] } });

    const apply = (record, body, creating) => {
      if (creating || body[kind.nameField] !== undefined) {
        const name = text(body[kind.nameField]);
        if (!name) return { field: kind.nameField, message: kind.nameRequired };
        record.name = norm.text(name);
      }
      if (kind.description && (creating || body.description !== undefined)) record.description = norm.text(text(body.description));
      const status = flag(body.status);
      if (status !== undefined) record.status = status;
      else if (creating) record.status = true;
      if (kind.variations) {
        for (const key of VARIATIONS) {
          const v = flag(body[key]);
          if (v !== undefined) record[key] = v;
          else if (creating) record[key] = false;
        }
      }
      return null;
    };

    router.get(base, ctx.requireAuth, (req, res) => ctx.ok(res, list()));

    router.post(base, ctx.requireAuth, (req, res) => {
      const record = { id: nextId(list()), name: '', icon: null };
      const problem = apply(record, req.body || {}, true);
      if (problem) return validationError(res, problem.field, problem.message);
      const icon = storeIcon(req);
      if (icon && icon.error) return validationError(res, 'icon', icon.error);
      if (icon) record.icon = icon.url;
      list().push(record);
      return ctx.ok(res, record, { message: kind.created });
    });

    const update = (req, res) => {
      const record = findById(list(), req.params.id);
      if (!record) return ctx.fail(res, 404, kind.notFound);
      const draft = { ...record };
      const problem = apply(draft, req.body || {}, false);
      if (problem) return validationError(res, problem.field, problem.message);
      const icon = storeIcon(req);
      if (icon && icon.error) return validationError(res, 'icon', icon.error);
      if (icon) draft.icon = icon.url;
      Object.assign(record, draft);
      return ctx.ok(res, record, { message: kind.updated });
    };
    router.put(`${base}/:id`, ctx.requireAuth, update);
    // The form override: a multipart update arrives as POST with "_method=PUT" in the query.
    router.post(`${base}/:id`, ctx.requireAuth, (req, res) => {
      const override = String(req.query._method || (req.body && req.body._method) || '').toUpperCase();
      if (override !== 'PUT' && override !== 'PATCH') {
        return ctx.fail(res, 405, 'The POST method is not supported for this route.');
      }
      return update(req, res);
    });

    router.delete(`${base}/:id`, ctx.requireAuth, (req, res) => {
      const all = list();
      const record = findById(all, req.params.id);
      if (!record) return ctx.fail(res, 404, kind.notFound);
      all.splice(all.indexOf(record), 1);
      return ctx.ok(res, null, { message: kind.deleted });
    });
  };

  classification('/v1/store/categories', () => db.categories, {
    nameField: 'categoryName',
    nameRequired: 'اسم التصنيف مطلوب',
    variations: true,
    created: 'تمت إضافة التصنيف',
    updated: 'تم تحديث التصنيف',
    deleted: 'تم حذف التصنيف',
    notFound: 'التصنيف غير موجود',
  });
  classification('/v1/store/brands', () => db.brands, {
    nameField: 'brandName',
    nameRequired: 'اسم العلامة مطلوب',
    description: true,
    created: 'تمت إضافة العلامة التجارية',
    updated: 'تم تحديث العلامة التجارية',
    deleted: 'تم حذف العلامة التجارية',
    notFound: 'العلامة التجارية غير موجودة',
  });

  // Units: JSON bodies; status written as 1 or 0.
  const unitStatus = (v) => {
    const f = flag(v);
    return f === undefined ? undefined : f ? 1 : 0;
  };
  router.get('/v1/store/units', ctx.requireAuth, (req, res) => ctx.ok(res, db.units));
  router.post('/v1/store/units', ctx.requireAuth, (req, res) => {
    const body = req.body || {};
    const name = text(body.unitName);
    if (!name) return ctx.fail(res, 422, 'اسم الوحدة مطلوب', { errors: { unitName: ['اسم الوحدة مطلوب'] } });
    const unit = { id: nextId(db.units), name: norm.text(name), status: unitStatus(body.status) ?? 1 };
    db.units.push(unit);
    return ctx.ok(res, unit, { message: 'تمت إضافة الوحدة' });
  });
  router.put('/v1/store/units/:id', ctx.requireAuth, (req, res) => {
    const unit = findById(db.units, req.params.id);
    if (!unit) return ctx.fail(res, 404, 'الوحدة غير موجودة');
    const body = req.body || {};
    if (body.unitName !== undefined) {
      const name = text(body.unitName);
      if (!name) return ctx.fail(res, 422, 'اسم الوحدة مطلوب', { errors: { unitName: ['اسم الوحدة مطلوب'] } });
      unit.name = norm.text(name);
    }
    const status = unitStatus(body.status);
    if (status !== undefined) unit.status = status;
    return ctx.ok(res, unit, { message: 'تم تحديث الوحدة' });
  });
  router.delete('/v1/store/units/:id', ctx.requireAuth, (req, res) => {
    const unit = findById(db.units, req.params.id);
    if (!unit) return ctx.fail(res, 404, 'الوحدة غير موجودة');
    db.units.splice(db.units.indexOf(unit), 1);
    return ctx.ok(res, null, { message: 'تم حذف الوحدة' });
  });
};
