'use strict';
// Products with their stock batches, and the drop-down lists of the product form.
// The list pages in the paginator form (rows under data.data; an empty page ends the list).
// A product is written as one multipart body: plain fields, stocks[i][key] batch fields and
// productPictures[] files; an update is a plain POST to the product's path. Refused saves answer
// 422 with an `errors` object whose fields follow the order of the form.

const crypto = require('crypto');
const path = require('path');
const normaliser = require('../normalise');

const PER_PAGE = 20;
const PICTURE_TYPES = { '.png': 'image/png', '.jpg': 'image/jpeg', '.jpeg': 'image/jpeg', '.webp': 'image/webp' };
const FLAGS = ['is_offer', 'is_featured', 'is_popular'];
const BATCH_AMOUNTS = ['exclusive_price', 'inclusive_price', 'productSalePrice', 'productWholeSalePrice', 'productDealerPrice'];

const text = (v) => (typeof v === 'string' ? v.trim() : typeof v === 'number' ? String(v) : '');
const flag = (v) => v === true || v === 1 || v === '1' || v === 'true';
// A whole id from a form field; null when blank, NaN when it is not one.
const idField = (v) => {
  const t = text(v);
  if (t === '') return null;
  return /^\d+$/.test(t) ? Number(t) : NaN;
};
const numField = (v) => {
  const t = text(v);
  if (t === '') return 0;
  const n = Number(t);
  return Number.isFinite(n) ? n : NaN;
};
const isDate = (t) => /^\d{4}-\d{2}-\d{2}$/.test(t) && !Number.isNaN(Date.parse(`${t}T00:00:00Z`));
// An EAN-13 code: twelve digits and their check digit.
const ean13 = (body12) => {
  const sum = body12.split('').reduce((s, d, i) => s + Number(d) * (i % 2 ? 3 : 1), 0);
  return body12 + String((10 - (sum % 10)) % 10);
};
const grouped = (n) => Number(n).toLocaleString('en-US', { minimumFractionDigits: 0, maximumFractionDigits: 2 });

module.exports = (router, ctx) => {
  const { db } = ctx;
  const norm = normaliser(ctx);
  const pos = db.pos || { products: [], stocks: {} };
  const uploads = new Map(); // file name -> { type, bytes }

  if (!db.warehouses) {
    db.warehouses = [
      { id: 1, name: 'المستودع الرئيسي', branch_id: 1 },
      { id: 2, name: 'مستودع جدة', branch_id: 2 },
      { id: 3, name: 'مستودع الرياض', branch_id: 3 },
      { id: 4, name: 'مخزن الفرع الشمالي', branch_id: 4 },
    ];
  }
  db.productModels = [
    { id: 1, name: 'إصدار 2024' },
    { id: 2, name: 'إصدار 2025' },
    { id: 3, name: 'عبوة توفير' },
  ];
  if (!db.racks) db.racks = [1, 2, 3, 4, 5].map((i) => ({ id: i, name: `رف ${i}`, warehouse_id: ((i - 1) % 4) + 1 }));
  if (!db.shelves) db.shelves = [1, 2, 3, 4, 5, 6].map((i) => ({ id: i, name: `رف داخلي ${i}`, rack_id: ((i - 1) % 5) + 1 }));

  const categories = () => db.categories || [];
  const brands = () => db.brands || [];
  const units = () => db.units || [];
  const vats = () => (db.vats || []).filter((v) => v.status === undefined || v.status === 1);
  const nameOf = (list, id) => (list.find((r) => r.id === id) || {}).name || '';

  // ---- seed: the counter's products, with batches spread over the warehouses
  let nextBatchId = 1;
  db.products = pos.products.map((p, i) => {
    const batches = (pos.stocks[p.id] || []).map((s, k) => {
      const exclusive = s.productPurchasePrice;
      const vatRate = i % 4 === 0 ? 15 : 0;
      return {
        id: nextBatchId++,
        warehouse_id: ((p.id + k) % db.warehouses.length) + 1,
        batch_no: s.batch_no,
        productStock: s.productStock,
        exclusive_price: exclusive,
        inclusive_price: Math.round(exclusive * (1 + vatRate / 100) * 100) / 100,
        profit_percent: exclusive ? Math.round(((s.productSalePrice - exclusive) / exclusive) * 10000) / 100 : 0,
        productSalePrice: s.productSalePrice,
        productWholeSalePrice: s.productWholeSalePrice,
        productDealerPrice: s.productDealerPrice,
        mfg_date: `${2024 + (k % 2)}-0${(p.id % 9) + 1}-15`,
        expire_date: s.expire_date,
      };
    });
    return {
      id: p.id,
      productName: p.productName,
      productCode: p.productCode,
      category_id: p.category_id,
      brand_id: p.brand_id,
      unit_id: (p.id % 5) + 1,
      model_id: p.id % 7 === 0 ? (p.id % 3) + 1 : null,
      rack_id: (p.id % 5) + 1,
      shelf_id: p.id % 2 === 0 ? (p.id % 6) + 1 : null,
      vat_id: i % 4 === 0 ? 1 : null,
      vat_type: i % 8 === 0 ? 'inclusive' : 'exclusive',
      description: i % 3 === 0 ? `${p.productName}: منتج أصلي بجودة عالية، يحفظ في مكان بارد وجاف.` : '',
      alert_qty: 5 + (p.id % 4) * 5,
      photo: p.photo,
      is_offer: p.id % 6 === 1,
      is_featured: p.id % 7 === 2,
      is_popular: p.id % 5 === 3,
      productSalePrice: p.productSalePrice,
      productWholeSalePrice: p.productWholeSalePrice,
      productDealerPrice: p.productDealerPrice,
      stocks: batches,
      created: i,
    };
  });

  const stockOf = (p) => p.stocks.reduce((sum, s) => sum + (Number(s.productStock) || 0), 0);
  const listRow = (p) => ({
    id: p.id,
    productName: p.productName,
    productCode: p.productCode,
    photo: p.photo,
    productStock: stockOf(p),
    total_stock: stockOf(p),
    productSalePrice: { raw: p.productSalePrice, formatted: grouped(p.productSalePrice) },
    productWholeSalePrice: p.productWholeSalePrice,
    productDealerPrice: p.productDealerPrice,
    brand: nameOf(brands(), p.brand_id),
    category: nameOf(categories(), p.category_id),
    is_offer: p.is_offer,
    is_featured: p.is_featured,
    is_popular: p.is_popular,
  });
  const detail = (p) => {
    const { created, ...rest } = p;
    return { ...rest, total_stock: stockOf(p), brand: nameOf(brands(), p.brand_id), category: nameOf(categories(), p.category_id) };
  };
  const findProduct = (raw) => (/^\d+$/.test(String(raw)) ? db.products.find((p) => p.id === Number(raw)) : null) || null;

  router.get('/uploads/products/:file', (req, res) => {
    const item = uploads.get(req.params.file);
    if (!item) return res.status(404).json({ message: 'Not Found' });
    return res.type(item.type).send(item.bytes);
  });

  router.get('/v1/store/products', ctx.requireAuth, (req, res) => {
    const page = /^\d+$/.test(String(req.query.page || '1')) ? Math.max(1, Number(req.query.page || 1)) : 1;
    const q = text(req.query.q).toLowerCase();
    const scope = text(req.query.scope);
    let rows = [...db.products].sort((a, b) => b.created - a.created);
    if (q) rows = rows.filter((p) => p.productName.toLowerCase().includes(q) || String(p.productCode).includes(q));
    if (scope === 'offer') rows = rows.filter((p) => p.is_offer);
    else if (scope === 'featured') rows = rows.filter((p) => p.is_featured);
    else if (scope === 'popular') rows = rows.filter((p) => p.is_popular);
    const lastPage = Math.max(1, Math.ceil(rows.length / PER_PAGE));
    const slice = rows.slice((page - 1) * PER_PAGE, page * PER_PAGE).map(listRow);
    return ctx.ok(res, { current_page: page, data: slice, last_page: lastPage, per_page: PER_PAGE, total: rows.length });
  });

  router.get('/v1/store/products/:id', ctx.requireAuth, (req, res) => {
    const p = findProduct(req.params.id);
    if (!p) return ctx.fail(res, 404, 'المنتج غير موجود');
    return ctx.ok(res, detail(p));
  });

  // Reads and checks a write body; { errors } in the form's field order, else { values }.
  const readBody = (req, current) => {
    const b = req.body || {};
    const errors = {};
    const add = (field, message) => {
      (errors[field] = errors[field] || []).push(message);
    };
    const values = {};
    values.productName = text(b.productName);
    if (!values.productName) add('productName', 'اسم المنتج مطلوب');
    else if (values.productName.length > 190) add('productName', 'اسم المنتج طويل جداً');
    values.productCode = norm.text(text(b.productCode));
    if (values.productCode && db.products.some((p) => p !== current && String(p.productCode) === values.productCode)) {
      add('productCode', 'كود المنتج مستخدم مسبقاً');
    }
    const choices = [
      ['category_id', categories(), 'التصنيف المختار غير موجود'],
      ['brand_id', brands(), 'العلامة المختارة غير موجودة'],
      ['unit_id', units(), 'الوحدة المختارة غير موجودة'],
      ['model_id', db.productModels, 'الموديل المختار غير موجود'],
      ['rack_id', db.racks, 'الرف المختار غير موجود'],
      ['shelf_id', db.shelves, 'الرف الداخلي المختار غير موجود'],
    ];
    for (const [key, list, message] of choices) {
      const id = idField(b[key]);
      if (id !== null && !list.some((r) => r.id === id)) add(key, message);
      values[key] = id;
    }
    const alert = idField(b.alert_qty);
    if (Number.isNaN(alert)) add('alert_qty', 'حد التنبيه يجب أن يكون عدداً صحيحاً');
    values.alert_qty = alert || 0;
    values.description = typeof b.description === 'string' ? norm.text(b.description) : '';
    values.vat_type = b.vat_type === 'inclusive' ? 'inclusive' : 'exclusive';
    if (b.vat_type !== undefined && b.vat_type !== null && !['inclusive', 'exclusive'].includes(b.vat_type)) {
      add('vat_type', 'نوع الضريبة غير صحيح');
    }
    for (const f of FLAGS) values[f] = flag(b[f]);
    values.vat_id = null;
    if (b.vat_id !== undefined) {
      const vat = idField(b.vat_id);
      if (vat !== null && !vats().some((v) => v.id === vat)) add('vat_id', 'الضريبة المختارة غير موجودة');
      values.vat_id = vat;
    }
    // A body without any batch says nothing of the batches: they stay as they are.
    const sent = b.stocks !== undefined && b.stocks !== null;
    const stocks = Array.isArray(b.stocks) ? b.stocks : b.stocks && typeof b.stocks === 'object' ? Object.values(b.stocks) : [];
    values.stocks = !sent ? null : stocks.map((s, i) => {
      const row = s && typeof s === 'object' ? s : {};
      const batch = { warehouse_id: idField(row.warehouse_id), batch_no: norm.text(text(row.batch_no)) };
      if (Number.isNaN(batch.warehouse_id) || (batch.warehouse_id !== null && !db.warehouses.some((w) => w.id === batch.warehouse_id))) {
        add(`stocks.${i}.warehouse_id`, 'المستودع المختار غير موجود');
      }
      for (const key of ['productStock', 'exclusive_price', 'inclusive_price', 'profit_percent', 'productSalePrice',
        'productWholeSalePrice', 'productDealerPrice']) {
        const n = numField(row[key]);
        if (Number.isNaN(n) || n < 0) add(`stocks.${i}.${key}`, 'يجب أن تكون القيمة رقماً موجباً');
        batch[key] = Number.isNaN(n) ? 0 : BATCH_AMOUNTS.includes(key) ? norm.money(n) : n;
      }
      for (const key of ['mfg_date', 'expire_date']) {
        const t = text(row[key]);
        if (t && !isDate(t)) add(`stocks.${i}.${key}`, 'صيغة التاريخ غير صحيحة');
        batch[key] = t || null;
      }
      if (batch.mfg_date && batch.expire_date && batch.expire_date < batch.mfg_date) {
        add(`stocks.${i}.expire_date`, 'تاريخ الانتهاء قبل تاريخ التصنيع');
      }
      // A batch the store already has comes back with its id.
      const known = current && row.id !== undefined && row.id !== null
        ? current.stocks.find((old) => String(old.id) === String(row.id)) : null;
      batch.id = known ? known.id : null;
      return batch;
    });
    const pictures = [];
    for (const file of req.files || []) {
      if (file.fieldname !== 'productPictures[]' && file.fieldname !== 'productPictures') continue;
      const ext = path.extname(file.originalname || '').toLowerCase();
      if (!PICTURE_TYPES[ext]) {
        add('productPictures', 'يجب أن تكون الصور من نوع png أو jpg أو webp');
        continue;
      }
      pictures.push({ ext, type: PICTURE_TYPES[ext], bytes: file.buffer });
    }
    values.productName = norm.text(values.productName);
    return Object.keys(errors).length ? { errors } : { values, pictures };
  };

  const refuse = (res, errors) => {
    const first = Object.values(errors)[0][0];
    return ctx.fail(res, 422, first, { errors });
  };

  const apply = (product, values, pictures) => {
    const { stocks, ...plain } = values;
    Object.assign(product, plain);
    if (stocks === null) {
      // No batch sent: the batches and the prices they set stay.
      product.stocks = product.stocks || [];
      for (const key of ['productSalePrice', 'productWholeSalePrice', 'productDealerPrice']) product[key] = product[key] || 0;
    } else {
      product.stocks = stocks.map((s) => {
        const id = s.id !== null ? s.id : nextBatchId++;
        return { ...s, id, batch_no: norm.code(s.batch_no, () => `B-${String(product.id).padStart(4, '0')}-${id}`) };
      });
      const sale = product.stocks.length ? product.stocks[0] : null;
      product.productSalePrice = sale ? sale.productSalePrice : 0;
      product.productWholeSalePrice = sale ? sale.productWholeSalePrice : 0;
      product.productDealerPrice = sale ? sale.productDealerPrice : 0;
    }
    // Normalised, a product saved without a code gets one of the store's own (EAN-13, prefix 2).
    product.productCode = norm.code(product.productCode, () => {
      for (let k = 0; ; k++) {
        const code = ean13(`2${k}${String(product.id).padStart(10, '0')}`);
        if (!db.products.some((p) => p !== product && String(p.productCode) === code)) return code;
      }
    });
    if (pictures.length) {
      const urls = pictures.map((pic) => {
        const name = `${crypto.randomBytes(8).toString('hex')}${pic.ext}`;
        uploads.set(name, { type: pic.type, bytes: pic.bytes });
        return `${ctx.baseUrl}/api/uploads/products/${name}`;
      });
      product.photo = urls[0];
      product.pictures = urls;
    }
  };

  router.post('/v1/store/products', ctx.requireAuth, (req, res) => {
    const read = readBody(req, null);
    if (read.errors) return refuse(res, read.errors);
    const product = { id: db.products.reduce((m, p) => Math.max(m, p.id), 0) + 1, photo: null,
      created: db.products.reduce((m, p) => Math.max(m, p.created), 0) + 1 };
    apply(product, read.values, read.pictures);
    db.products.push(product);
    return ctx.ok(res, detail(product), { message: 'تمت إضافة المنتج بنجاح' });
  });

  router.post('/v1/store/products/:id', ctx.requireAuth, (req, res) => {
    const product = findProduct(req.params.id);
    if (!product) return ctx.fail(res, 404, 'المنتج غير موجود');
    const read = readBody(req, product);
    if (read.errors) return refuse(res, read.errors);
    apply(product, read.values, read.pictures);
    return ctx.ok(res, detail(product), { message: 'تم تحديث المنتج بنجاح' });
  });

  router.post('/v1/store/products/:id/toggle', ctx.requireAuth, (req, res) => {
    const product = findProduct(req.params.id);
    if (!product) return ctx.fail(res, 404, 'المنتج غير موجود');
    const field = (req.body || {}).field;
    if (!FLAGS.includes(field)) return ctx.fail(res, 422, 'الحقل غير صالح', { errors: { field: ['الحقل غير صالح'] } });
    product[field] = !product[field];
    return ctx.ok(res, { id: product.id, [field]: product[field] }, { message: 'تم تحديث الحالة' });
  });

  router.delete('/v1/store/products/:id', ctx.requireAuth, (req, res) => {
    const product = findProduct(req.params.id);
    if (!product) return ctx.fail(res, 404, 'المنتج غير موجود');
    db.products.splice(db.products.indexOf(product), 1);
    return ctx.ok(res, null, { message: 'تم حذف المنتج' });
  });

  router.get('/v1/store/dropdowns', ctx.requireAuth, (req, res) => ctx.ok(res, {
    categories: categories().map(({ id, name }) => ({ id, name })),
    brands: brands().map(({ id, name }) => ({ id, brandName: name })),
    units: units().map(({ id, name }) => ({ id, unitName: name })),
    models: db.productModels,
    warehouses: db.warehouses.map(({ id, name }) => ({ id, name, warehouseName: name })),
    racks: db.racks.map(({ id, name }) => ({ id, name })),
    shelves: db.shelves.map(({ id, name }) => ({ id, name })),
    vats: vats().map(({ id, name, rate }) => ({ id, name, rate })),
  }));
};
