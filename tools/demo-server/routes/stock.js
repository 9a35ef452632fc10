'use strict';
// Stock and storage places: the stock per product (its batches are the counter's batches, so a
// saved purchase, a sale's batch and a batch added here are one and the same data), one
// product's stock, adding a batch, the stock analytics, and warehouses, racks and shelves with
// their branches. Warehouses, racks and shelves are the records the product form's drop-downs
// list too (ctx.db.warehouses, .racks, .shelves): this module gives them their full shape.
//
// Plain JSON, no paging. Refused writes answer 422 with `errors` in the order of the form.

const normaliser = require('../normalise');

const text = (v) => (typeof v === 'string' ? v.trim() : typeof v === 'number' ? String(v) : '');
const num = (v) => {
  if (typeof v === 'number' && Number.isFinite(v)) return v;
  if (typeof v === 'string' && v.trim() !== '' && Number.isFinite(Number(v))) return Number(v);
  return 0;
};
// A whole id: null when absent or blank, NaN when it is not one.
const idOf = (v) => {
  if (v === undefined || v === null) return null;
  if (typeof v === 'number') return Number.isInteger(v) ? v : NaN;
  const t = text(v);
  if (t === '') return null;
  return /^\d+$/.test(t) ? Number(t) : NaN;
};
const round2 = (v) => Math.round((v + Number.EPSILON) * 100) / 100;
const isDay = (t) => /^\d{4}-\d{2}-\d{2}$/.test(t) && !Number.isNaN(Date.parse(`${t}T00:00:00Z`));
const contains = (value, q) => String(value === undefined || value === null ? '' : value).toLowerCase().includes(q);

module.exports = (router, ctx) => {
  const { db } = ctx;
  const norm = normaliser(ctx);
  const pos = db.pos || { products: [], stocks: {} };
  db.products = db.products || [];
  const branches = () => db.branches || [];

  // ---- storage places: the seed of the catalogue, given contacts, branches and states
  if (!db.warehouses) db.warehouses = [];
  const contacts = [
    ['0112345678', 'main.store@kestrova.test', 'الرياض، حي السلي، المنطقة الصناعية الثانية'],
    ['0126543210', 'jeddah.store@kestrova.test', 'جدة، حي الصناعية، شارع الميناء'],
    ['0114567890', 'riyadh.store@kestrova.test', 'الرياض، حي النسيم، طريق خريص'],
    ['0148901234', null, 'المدينة المنورة، حي العزيزية'],
  ];
  db.warehouses.forEach((w, i) => {
    const [phone, email, address] = contacts[i % contacts.length];
    if (w.phone === undefined) w.phone = phone;
    if (w.email === undefined) w.email = email;
    if (w.address === undefined) w.address = address;
    if (w.branch_id === undefined) w.branch_id = null;
  });
  if (!db.warehouses.some((w) => w.name === 'مخزن المرتجعات')) {
    db.warehouses.push({ id: db.warehouses.reduce((m, w) => Math.max(m, w.id), 0) + 1, name: 'مخزن المرتجعات',
      phone: null, email: null, address: 'الرياض، حي العليا، خلف المعرض', branch_id: null });
  }

  if (!db.racks) db.racks = [];
  db.racks.forEach((r, i) => {
    if (r.status === undefined) r.status = i === db.racks.length - 1 ? 0 : 1;
    if (r.warehouse_id === undefined) r.warehouse_id = null;
  });
  [['رف المشروبات', 1], ['رف المعلبات', 2], ['رف المنظفات', null]].forEach(([name, warehouseId]) => {
    if (db.racks.some((r) => r.name === name)) return;
    db.racks.push({ id: db.racks.reduce((m, r) => Math.max(m, r.id), 0) + 1, name, warehouse_id: warehouseId, status: 1 });
  });

  if (!db.shelves) db.shelves = [];
  db.shelves.forEach((s, i) => {
    if (!Array.isArray(s.rack_ids)) {
      const first = s.rack_id === undefined || s.rack_id === null ? [] : [s.rack_id];
      const second = db.racks[(i + 2) % db.racks.length];
      s.rack_ids = i % 2 === 0 && second && !first.includes(second.id) ? [...first, second.id] : first;
    }
    if (s.warehouse_id === undefined) {
      const rack = db.racks.find((r) => r.id === s.rack_ids[0]);
      s.warehouse_id = rack ? rack.warehouse_id : null;
    }
    if (s.status === undefined) s.status = i === 3 ? 0 : 1;
  });

  const warehouseById = (id) => db.warehouses.find((w) => w.id === id) || null;
  const warehouseRef = (id) => {
    const w = warehouseById(id);
    return w ? { id: w.id, name: w.name } : null;
  };

  // ---- stock: the counter's batches, spread over the warehouses as the product form shows them
  const ensureWarehouseId = (batch, fallback) => {
    if (batch.warehouse_id !== undefined && warehouseById(batch.warehouse_id)) return;
    const byName = db.warehouses.find((w) => w.name === batch.warehouse);
    batch.warehouse_id = byName ? byName.id : fallback;
  };
  const warehouseCount = Math.max(1, Math.min(4, db.warehouses.length));
  for (const [pid, rows] of Object.entries(pos.stocks || {})) {
    rows.forEach((b, k) => {
      if (b.warehouse_id === undefined) {
        b.warehouse_id = ((Number(pid) + k) % warehouseCount) + 1;
        const w = warehouseById(b.warehouse_id);
        if (w) b.warehouse = w.name;
      }
      if (b.mfg_date === undefined && typeof b.expire_date === 'string' && isDay(b.expire_date)) {
        b.mfg_date = `${Number(b.expire_date.slice(0, 4)) - 2}${b.expire_date.slice(4)}`;
      }
    });
  }

  const productById = (id) => db.products.find((p) => p.id === id) || null;
  const counterProduct = (id) => (pos.products || []).find((p) => p.id === id) || null;
  const knownIds = () => {
    const ids = new Set(db.products.map((p) => p.id));
    for (const p of pos.products || []) ids.add(p.id);
    return [...ids].sort((a, b) => a - b);
  };

  // A product's batches: the counter's when the counter sells it (purchases and new batches land
  // there too), else the batches the product form saved.
  const batchesOf = (id) => {
    if (counterProduct(id)) {
      const rows = pos.stocks[id] || [];
      rows.forEach((b) => ensureWarehouseId(b, 1));
      return rows.map((b) => ({
        id: b.id,
        warehouse: (warehouseById(b.warehouse_id) || {}).name || b.warehouse || null,
        warehouse_id: b.warehouse_id,
        batch_no: b.batch_no || null,
        productStock: num(b.productStock),
        productPurchasePrice: b.productPurchasePrice,
        productSalePrice: b.productSalePrice,
        productWholeSalePrice: b.productWholeSalePrice,
        productDealerPrice: b.productDealerPrice,
        mfg_date: b.mfg_date || null,
        expire_date: b.expire_date || null,
      }));
    }
    const product = productById(id);
    return (product ? product.stocks || [] : []).map((s) => ({
      id: s.id,
      warehouse: (warehouseById(s.warehouse_id) || {}).name || null,
      warehouse_id: s.warehouse_id,
      batch_no: s.batch_no || null,
      productStock: num(s.productStock),
      productPurchasePrice: s.exclusive_price,
      productSalePrice: s.productSalePrice,
      productWholeSalePrice: s.productWholeSalePrice,
      productDealerPrice: s.productDealerPrice,
      mfg_date: s.mfg_date || null,
      expire_date: s.expire_date || null,
    }));
  };

  const figuresOf = (id) => {
    const batches = batchesOf(id);
    const qty = batches.reduce((s, b) => s + b.productStock, 0);
    const value = batches.reduce((s, b) => s + b.productStock * num(b.productPurchasePrice), 0);
    return { batches, qty: round2(qty), value: round2(value) };
  };

  const headerOf = (id) => {
    const p = productById(id) || {};
    const c = counterProduct(id) || {};
    const nameIn = (list, key) => ((list || []).find((r) => r.id === key) || {}).name || null;
    return {
      id,
      productName: p.productName || c.productName || null,
      productCode: p.productCode || c.productCode || null,
      photo: p.photo !== undefined ? p.photo : c.photo || null,
      alert_qty: p.alert_qty !== undefined ? p.alert_qty : 5,
      category: nameIn(db.categories, p.category_id !== undefined ? p.category_id : c.category_id),
      brand: nameIn(db.brands, p.brand_id !== undefined ? p.brand_id : c.brand_id),
      unit: nameIn(db.units, p.unit_id),
    };
  };

  const listRow = (id) => {
    const h = headerOf(id);
    const f = figuresOf(id);
    return { id, photo: h.photo, productName: h.productName, productCode: h.productCode, total_stock: f.qty,
      alert_qty: h.alert_qty, total_value: f.value };
  };

  router.get('/v1/store/stocks', ctx.requireAuth, (req, res) => {
    const q = text(req.query.search).toLowerCase();
    const lowOnly = text(req.query.alert_qty) === '1';
    const all = knownIds().map(listRow);
    let rows = all;
    if (q) rows = rows.filter((r) => contains(r.productName, q) || contains(r.productCode, q));
    if (lowOnly) rows = rows.filter((r) => r.total_stock <= r.alert_qty);
    return ctx.ok(res, {
      products: rows,
      total_stock_value: round2(all.reduce((s, r) => s + r.total_value, 0)),
      total_qty: Math.round(all.reduce((s, r) => s + r.total_stock, 0)),
    });
  });

  router.get('/v1/store/stocks/analytics', ctx.requireAuth, (req, res) => {
    const rows = knownIds().map(listRow);
    const topValue = [...rows].sort((a, b) => b.total_value - a.total_value).slice(0, 10)
      .map((r) => ({ id: r.id, productName: r.productName, total_value: r.total_value }));
    // The lowest of the products the store keeps stock of (a product never stocked is no low stock).
    const stocked = rows.filter((r) => batchesOf(r.id).length > 0);
    const lowQty = stocked.sort((a, b) => a.total_stock - b.total_stock).slice(0, 12)
      .map((r) => ({ id: r.id, productName: r.productName, total_stock: r.total_stock }));
    const perWarehouse = new Map(db.warehouses.map((w) => [w.id, 0]));
    for (const id of knownIds()) {
      for (const b of batchesOf(id)) perWarehouse.set(b.warehouse_id, (perWarehouse.get(b.warehouse_id) || 0) + b.productStock);
    }
    const byWarehouse = [...perWarehouse.entries()].map(([wid, qty]) => ({
      warehouse_id: wid,
      warehouse: (warehouseById(wid) || {}).name || null,
      total_qty: round2(qty),
    }));
    return ctx.ok(res, { top_value: topValue, low_qty: lowQty, by_warehouse: byWarehouse });
  });

  // One product's stock. The counter sale and the order entry read the same answer for its batches.
  router.get('/v1/store/stocks/:productId', ctx.requireAuth, (req, res, next) => {
    if (req.params.productId === 'analytics') return next();
    const id = idOf(req.params.productId);
    if (!Number.isInteger(id) || (!productById(id) && !counterProduct(id))) return ctx.fail(res, 404, 'المنتج غير موجود');
    const f = figuresOf(id);
    return ctx.ok(res, { ...headerOf(id), product_id: id, total_stock: f.qty, stock_value: f.value, stocks: f.batches });
  });

  // Below the batches a purchase adds (from 900000, purchases.js): a batch added here can get an
  // id lower than batches listed before it.
  let nextBatchId = 800001;
  router.post('/v1/store/stocks/add-batch', ctx.requireAuth, (req, res) => {
    const b = req.body && typeof req.body === 'object' ? req.body : {};
    const s = b.stock && typeof b.stock === 'object' ? b.stock : {};
    const errors = {};
    const add = (field, message) => (errors[field] = errors[field] || []).push(message);
    const productId = idOf(b.product_id);
    if (!Number.isInteger(productId) || (!productById(productId) && !counterProduct(productId))) {
      add('product_id', 'المنتج غير موجود');
    }
    const warehouseId = idOf(s.warehouse_id);
    if (!Number.isInteger(warehouseId) || !warehouseById(warehouseId)) add('stock.warehouse_id', 'المستودع المختار غير موجود');
    const qty = num(s.productStock);
    if (!(qty > 0)) add('stock.productStock', 'الكمية يجب أن تكون أكبر من صفر');
    const prices = {};
    for (const key of ['exclusive_price', 'inclusive_price', 'profit_percent', 'productSalePrice', 'productWholeSalePrice',
      'productDealerPrice']) {
      prices[key] = num(s[key]);
      if (prices[key] < 0) add(`stock.${key}`, 'يجب أن تكون القيمة رقماً موجباً');
    }
    const mfg = text(s.mfg_date);
    const expire = text(s.expire_date);
    if (mfg && !isDay(mfg)) add('stock.mfg_date', 'صيغة التاريخ غير صحيحة (YYYY-MM-DD)');
    if (expire && !isDay(expire)) add('stock.expire_date', 'صيغة التاريخ غير صحيحة (YYYY-MM-DD)');
    if (Object.keys(errors).length) return ctx.fail(res, 422, Object.values(errors)[0][0], { errors });
    for (const key of ['exclusive_price', 'inclusive_price', 'productSalePrice', 'productWholeSalePrice', 'productDealerPrice']) {
      prices[key] = norm.money(prices[key]);
    }

    const product = productById(productId);
    const counter = counterProduct(productId);
    const updatePrices = num(b.update_prices) === 1;
    const current = counter || product;
    const sale = updatePrices && prices.productSalePrice > 0 ? prices.productSalePrice : num(current.productSalePrice);
    const whole = updatePrices && prices.productWholeSalePrice > 0 ? prices.productWholeSalePrice : num(current.productWholeSalePrice);
    const dealer = updatePrices && prices.productDealerPrice > 0 ? prices.productDealerPrice : num(current.productDealerPrice);
    const id = nextBatchId++;
    const batchNo = norm.text(text(s.batch_no)) || `B-${String(productId).padStart(4, '0')}-${id}`;
    if (counter) {
      (pos.stocks[productId] = pos.stocks[productId] || []).push({
        id, product_id: productId, batch_no: batchNo, productStock: qty, productSalePrice: sale, productWholeSalePrice: whole,
        productDealerPrice: dealer, productPurchasePrice: prices.exclusive_price, warehouse: warehouseById(warehouseId).name,
        warehouse_id: warehouseId, mfg_date: mfg || null, expire_date: expire || null, note: norm.text(text(s.note)),
      });
      counter.productStock = num(counter.productStock) + qty;
      if (counter.stock_id === null || counter.stock_id === undefined) counter.stock_id = id;
    }
    if (product) {
      product.stocks = product.stocks || [];
      product.stocks.push({ id, warehouse_id: warehouseId, batch_no: batchNo, productStock: qty,
        exclusive_price: prices.exclusive_price, inclusive_price: prices.inclusive_price, profit_percent: prices.profit_percent,
        productSalePrice: sale, productWholeSalePrice: whole, productDealerPrice: dealer, mfg_date: mfg || null,
        expire_date: expire || null });
    }
    if (updatePrices) {
      for (const p of [product, counter]) {
        if (!p) continue;
        p.productSalePrice = sale;
        p.productWholeSalePrice = whole;
        p.productDealerPrice = dealer;
      }
    }
    return ctx.ok(res, { id, product_id: productId, batch_no: batchNo }, { message: 'تمت إضافة الدفعة بنجاح' });
  });

  // ---- warehouses
  const warehouseRow = (w) => {
    const branch = branches().find((b) => b.id === w.branch_id);
    return { id: w.id, name: w.name, phone: w.phone, email: w.email, address: w.address, branch_id: w.branch_id,
      branch: branch ? { id: branch.id, name: branch.name } : null };
  };

  const readWarehouse = (body) => {
    const b = body && typeof body === 'object' ? body : {};
    const errors = {};
    const add = (field, message) => (errors[field] = errors[field] || []).push(message);
    const branchId = idOf(b.branch_id);
    if (Number.isNaN(branchId) || (branchId !== null && !branches().some((x) => x.id === branchId))) {
      add('branch_id', 'الفرع المختار غير موجود');
    }
    const name = text(b.name);
    if (!name) add('name', 'اسم المخزن مطلوب');
    else if (name.length > 190) add('name', 'اسم المخزن طويل جداً');
    const email = text(b.email);
    if (email && !/^[^\s@]+@[^\s@]+\.[^\s@]+$/.test(email)) add('email', 'البريد الإلكتروني غير صحيح');
    if (Object.keys(errors).length) return { errors };
    return { values: { branch_id: branchId, name: norm.text(name), phone: norm.phone(text(b.phone)) || null,
      email: norm.email(email) || null, address: norm.text(text(b.address)) || null } };
  };
  const refuse = (res, errors) => ctx.fail(res, 422, Object.values(errors)[0][0], { errors });
  const findIn = (list, raw) => {
    const id = idOf(raw);
    return Number.isInteger(id) ? list.find((r) => r.id === id) || null : null;
  };

  router.get('/v1/store/warehouses', ctx.requireAuth, (req, res) => {
    const q = text(req.query.q).toLowerCase();
    let rows = db.warehouses;
    if (q) rows = rows.filter((w) => contains(w.name, q) || contains(w.phone, q) || contains(w.email, q));
    return ctx.ok(res, rows.map(warehouseRow));
  });

  router.post('/v1/store/warehouses', ctx.requireAuth, (req, res) => {
    const read = readWarehouse(req.body);
    if (read.errors) return refuse(res, read.errors);
    const w = { id: db.warehouses.reduce((m, x) => Math.max(m, x.id), 0) + 1, ...read.values };
    db.warehouses.push(w);
    return ctx.ok(res, warehouseRow(w), { message: 'تمت إضافة المخزن بنجاح' });
  });

  router.put('/v1/store/warehouses/:id', ctx.requireAuth, (req, res) => {
    const w = findIn(db.warehouses, req.params.id);
    if (!w) return ctx.fail(res, 404, 'المخزن غير موجود');
    const read = readWarehouse(req.body);
    if (read.errors) return refuse(res, read.errors);
    Object.assign(w, read.values);
    return ctx.ok(res, warehouseRow(w), { message: 'تم تحديث المخزن بنجاح' });
  });

  router.delete('/v1/store/warehouses/:id', ctx.requireAuth, (req, res) => {
    const w = findIn(db.warehouses, req.params.id);
    if (!w) return ctx.fail(res, 404, 'المخزن غير موجود');
    const stocked = knownIds().some((id) => batchesOf(id).some((b) => b.warehouse_id === w.id && b.productStock > 0));
    if (stocked) return ctx.fail(res, 422, 'لا يمكن حذف مخزن يحتوي على مخزون');
    db.warehouses.splice(db.warehouses.indexOf(w), 1);
    for (const r of db.racks) if (r.warehouse_id === w.id) r.warehouse_id = null;
    for (const s of db.shelves) if (s.warehouse_id === w.id) s.warehouse_id = null;
    return ctx.ok(res, null, { message: 'تم حذف المخزن' });
  });

  // ---- racks and shelves
  const rackRow = (r) => ({
    id: r.id,
    name: r.name,
    warehouse_id: r.warehouse_id,
    warehouse: warehouseRef(r.warehouse_id),
    shelves_count: db.shelves.filter((s) => (s.rack_ids || []).includes(r.id)).length,
    status: r.status,
  });
  const shelfRow = (s) => ({
    id: s.id,
    name: s.name,
    warehouse_id: s.warehouse_id,
    warehouse: warehouseRef(s.warehouse_id),
    racks_count: (s.rack_ids || []).length,
    status: s.status,
    rack_ids: [...(s.rack_ids || [])],
  });

  const readPlace = (body, label, withRacks) => {
    const b = body && typeof body === 'object' ? body : {};
    const errors = {};
    const add = (field, message) => (errors[field] = errors[field] || []).push(message);
    const warehouseId = idOf(b.warehouse_id);
    if (Number.isNaN(warehouseId) || (warehouseId !== null && !warehouseById(warehouseId))) {
      add('warehouse_id', 'المخزن المختار غير موجود');
    }
    const name = text(b.name);
    if (!name) add('name', `اسم ${label} مطلوب`);
    const status = b.status === true || num(b.status) === 1 ? 1 : 0;
    const values = { warehouse_id: warehouseId, name: norm.text(name), status };
    if (withRacks) {
      const ids = Array.isArray(b.rack_ids) ? b.rack_ids.map(idOf) : [];
      if (b.rack_ids !== undefined && b.rack_ids !== null && !Array.isArray(b.rack_ids)) add('rack_ids', 'قائمة الرفوف غير صحيحة');
      if (ids.some((id) => !Number.isInteger(id) || !db.racks.some((r) => r.id === id))) add('rack_ids', 'أحد الرفوف المختارة غير موجود');
      values.rack_ids = [...new Set(ids.filter(Number.isInteger))];
    }
    return Object.keys(errors).length ? { errors } : { values };
  };

  const listPlaces = (rows, req) => {
    const q = text(req.query.q).toLowerCase();
    const warehouseId = idOf(req.query.warehouse_id);
    let shown = rows;
    if (q) shown = shown.filter((r) => contains(r.name, q));
    if (Number.isInteger(warehouseId)) shown = shown.filter((r) => r.warehouse_id === warehouseId);
    return shown;
  };

  router.get('/v1/store/racks', ctx.requireAuth, (req, res) => ctx.ok(res, listPlaces(db.racks, req).map(rackRow)));

  router.post('/v1/store/racks', ctx.requireAuth, (req, res) => {
    const read = readPlace(req.body, 'الرف', false);
    if (read.errors) return refuse(res, read.errors);
    const r = { id: db.racks.reduce((m, x) => Math.max(m, x.id), 0) + 1, ...read.values };
    db.racks.push(r);
    return ctx.ok(res, rackRow(r), { message: 'تمت إضافة الرف بنجاح' });
  });

  router.put('/v1/store/racks/:id', ctx.requireAuth, (req, res) => {
    const r = findIn(db.racks, req.params.id);
    if (!r) return ctx.fail(res, 404, 'الرف غير موجود');
    const read = readPlace(req.body, 'الرف', false);
    if (read.errors) return refuse(res, read.errors);
    Object.assign(r, read.values);
    return ctx.ok(res, rackRow(r), { message: 'تم تحديث الرف بنجاح' });
  });

  router.delete('/v1/store/racks/:id', ctx.requireAuth, (req, res) => {
    const r = findIn(db.racks, req.params.id);
    if (!r) return ctx.fail(res, 404, 'الرف غير موجود');
    db.racks.splice(db.racks.indexOf(r), 1);
    for (const s of db.shelves) {
      s.rack_ids = (s.rack_ids || []).filter((id) => id !== r.id);
      if (s.rack_id === r.id) s.rack_id = s.rack_ids[0] || null;
    }
    for (const p of db.products) if (p.rack_id === r.id) p.rack_id = null;
    return ctx.ok(res, null, { message: 'تم حذف الرف' });
  });

  router.get('/v1/store/shelves', ctx.requireAuth, (req, res) => ctx.ok(res, listPlaces(db.shelves, req).map(shelfRow)));

  router.post('/v1/store/shelves', ctx.requireAuth, (req, res) => {
    const read = readPlace(req.body, 'الرف', true);
    if (read.errors) return refuse(res, read.errors);
    const s = { id: db.shelves.reduce((m, x) => Math.max(m, x.id), 0) + 1, ...read.values };
    s.rack_id = s.rack_ids[0] || null;
    db.shelves.push(s);
    return ctx.ok(res, shelfRow(s), { message: 'تمت إضافة الرف بنجاح' });
  });

  router.put('/v1/store/shelves/:id', ctx.requireAuth, (req, res) => {
    const s = findIn(db.shelves, req.params.id);
    if (!s) return ctx.fail(res, 404, 'الرف غير موجود');
    const read = readPlace(req.body, 'الرف', true);
    if (read.errors) return refuse(res, read.errors);
    Object.assign(s, read.values);
    s.rack_id = s.rack_ids[0] || null;
    return ctx.ok(res, shelfRow(s), { message: 'تم تحديث الرف بنجاح' });
  });

  router.delete('/v1/store/shelves/:id', ctx.requireAuth, (req, res) => {
    const s = findIn(db.shelves, req.params.id);
    if (!s) return ctx.fail(res, 404, 'الرف غير موجود');
    db.shelves.splice(db.shelves.indexOf(s), 1);
    for (const p of db.products) if (p.shelf_id === s.id) p.shelf_id = null;
    return ctx.ok(res, null, { message: 'تم حذف الرف' });
  });
};
