'use strict';
// Purchase invoices from suppliers: the entry's configuration, saving an invoice (which adds a
// stock batch per line and raises the product's stock), the paged list with its filters and
// one invoice by id. Uses the products, payment types and VAT rates of the counter sale.

const PER_PAGE = 10;

const { num, textOrNull: text, round2, p2, day, isDay } = require('../values');
const normaliser = require('../normalise');

const int = (v) => (typeof v === 'number' && Number.isInteger(v) ? v : null);
const daysAgo = (n) => day(new Date(Date.now() - n * 86400000));

module.exports = (router, ctx) => {
  const pos = ctx.db.pos;
  const norm = normaliser(ctx);
  // Suppliers are store parties; another area may have seeded the parties already.
  ctx.db.parties = ctx.db.parties || [];
  const supplierSeed = [
    ['شركة الرافدين للمواد الغذائية', '07701110001'],
    ['مؤسسة دجلة للتجارة', '07801110002'],
    ['مصنع الفرات للألبان', '07501110003'],
    ['شركة بغداد للمنظفات', '07711110004'],
    ['مخابز النخلة', ''],
  ];
  for (const [i, [name, phone]] of supplierSeed.entries()) {
    if (!ctx.db.parties.some((p) => p.name === name)) {
      ctx.db.parties.push({ id: 300 + i, name, phone, type: 'Supplier', due: 0 });
    }
  }
  const suppliers = () => ctx.db.parties.filter((p) => p.type === 'Supplier');
  const purchases = (ctx.db.purchases = ctx.db.purchases || { rows: [], nextId: 1, nextInvoice: 1 });
  const invoiceNo = (n) => `PUR-${String(n).padStart(5, '0')}`;

  // Saves an invoice as the server would; { fail: [status, message, extra] } when it is refused.
  const createPurchase = (b, { addStock = true } = {}) => {
    const items = Array.isArray(b.items) ? b.items : [];
    if (items.length === 0) return { fail: [422, 'يجب إضافة منتج واحد على الأقل', { errors: { items: ['السلة فارغة'] } }] };
    const supplier = suppliers().find((s) => s.id === int(b.party_id));
    if (!supplier) return { fail: [422, 'المورد غير موجود', { errors: { party_id: ['مطلوب'] } }] };
    const payment = pos.paymentTypes.find((p) => p.id === int(b.payment_type_id));
    if (!payment) return { fail: [422, 'طريقة الدفع غير صالحة', { errors: { payment_type_id: ['مطلوب'] } }] };
    const lines = [];
    for (const it of items) {
      const product = pos.products.find((p) => p.id === int(it.product_id));
      if (!product) return { fail: [422, 'منتج غير موجود في الفاتورة'] };
      const qty = num(it.qty);
      if (!(qty > 0)) return { fail: [422, 'الكمية يجب أن تكون أكبر من صفر'] };
      if (it.expire_date != null && !isDay(it.expire_date)) {
        return { fail: [422, 'تاريخ الصلاحية غير صالح', { errors: { expire_date: ['الصيغة YYYY-MM-DD'] } }] };
      }
      lines.push({ product, qty, price: norm.money(num(it.price)), sales: norm.money(num(it.sales_price)),
        whole: norm.money(num(it.whole_sale_price)), dealer: norm.money(num(it.dealer_price)), batch: norm.text(text(it.batch_no)),
        expire: text(it.expire_date) });
    }
    const vat = b.vat_id == null ? null : pos.vats.find((v) => v.id === int(b.vat_id)) || null;
    const typed = num(b.discountAmount);
    const { subtotal, vat: vatAmount, discount, shipping, total, lineTotals } = norm.figures({
      lines, rate: vat ? vat.rate : 0, discount: typed, percent: b.discount_type === 'percent', shipping: num(b.shipping_charge) });
    const paid = norm.money(Math.max(0, num(b.receive_amount)));
    const due = total > paid ? round2(total - paid) : 0;
    const change = paid > total ? round2(paid - total) : 0;

    const id = purchases.nextId++;
    const number = norm.text(text(b.invoiceNumber)) || invoiceNo(purchases.nextInvoice);
    purchases.nextInvoice++;
    const date = isDay(b.purchaseDate) ? b.purchaseDate : daysAgo(0);
    // The goods become stock: one batch per line at the new prices.
    for (const [i, l] of addStock ? lines.entries() : []) {
      const p = l.product;
      p.productStock = num(p.productStock) + l.qty;
      p.productPurchasePrice = l.price;
      if (l.sales > 0) p.productSalePrice = l.sales;
      if (l.whole > 0) p.productWholeSalePrice = l.whole;
      if (l.dealer > 0) p.productDealerPrice = l.dealer;
      const rows = (pos.stocks[p.id] = pos.stocks[p.id] || []);
      const batchId = 900000 + id * 100 + i;
      rows.push({
        id: batchId,
        product_id: p.id,
        batch_no: l.batch || `P-${String(id).padStart(4, '0')}-${i + 1}`,
        productStock: l.qty,
        productSalePrice: l.sales || p.productSalePrice,
        productWholeSalePrice: l.whole,
        productDealerPrice: l.dealer,
        productPurchasePrice: l.price,
        warehouse: 'المستودع الرئيسي',
        expire_date: l.expire,
      });
      if (p.stock_id == null) p.stock_id = batchId;
    }
    supplier.due = round2(num(supplier.due) + due);
    const record = {
      id,
      invoiceNumber: number,
      purchaseDate: date,
      party_id: supplier.id,
      supplier_name: supplier.name,
      supplier_phone: supplier.phone || null,
      payment_type_id: payment.id,
      payment_type: payment.name,
      subtotal,
      vat_amount: vatAmount,
      discountAmount: discount,
      shipping_charge: shipping,
      totalAmount: total,
      paidAmount: round2(Math.min(paid, Math.max(total, 0))),
      dueAmount: due,
      change_amount: change,
      note: norm.text(text(b.note)),
      items: lines.map((l, i) => ({
        name: l.product.productName,
        code: l.product.productCode,
        qty: l.qty,
        price: l.sales,
        purchase_price: l.price,
        total: lineTotals[i],
        batch_no: l.batch,
        expire_date: l.expire,
      })),
    };
    purchases.rows.push(record);
    return { record };
  };

  router.get('/v1/store/pos/purchases/config', ctx.requireAuth, (req, res) => {
    ctx.ok(res, {
      suppliers: suppliers().map(({ id, name, phone }) => ({ id, name, phone })),
      payment_types: pos.paymentTypes,
      vats: pos.vats,
      categories: pos.categories,
      brands: pos.brands,
      products: pos.products,
      invoice_no: invoiceNo(purchases.nextInvoice),
      today: daysAgo(0),
    });
  });

  router.post('/v1/store/pos/purchases', ctx.requireAuth, (req, res) => {
    const r = createPurchase(req.body && typeof req.body === 'object' ? req.body : {});
    if (r.fail) return ctx.fail(res, ...r.fail);
    const p = r.record;
    return ctx.ok(res, { id: p.id, invoiceNumber: p.invoiceNumber, total: p.totalAmount, due: p.dueAmount },
      { message: 'تم حفظ فاتورة المشتريات' });
  });

  router.get('/v1/store/pos/purchases', ctx.requireAuth, (req, res) => {
    const q = req.query;
    const page = /^\d+$/.test(String(q.page || '1')) ? Math.max(1, Number(q.page || 1)) : 1;
    const search = typeof q.search === 'string' ? q.search.trim() : '';
    const supplierId = /^\d+$/.test(String(q.supplier_id || '')) ? Number(q.supplier_id) : null;
    const paymentId = /^\d+$/.test(String(q.payment_type || '')) ? Number(q.payment_type) : null;
    const from = isDay(q.date_from) ? q.date_from : '';
    const to = isDay(q.date_to) ? q.date_to : '';
    const rows = purchases.rows
      .filter((p) => !search || String(p.invoiceNumber).includes(search) || String(p.supplier_name || '').includes(search))
      .filter((p) => supplierId == null || p.party_id === supplierId)
      .filter((p) => paymentId == null || p.payment_type_id === paymentId)
      .filter((p) => !from || p.purchaseDate >= from)
      .filter((p) => !to || p.purchaseDate <= to)
      .slice()
      .reverse();
    const last = Math.max(1, Math.ceil(rows.length / PER_PAGE));
    const slice = rows.slice((page - 1) * PER_PAGE, page * PER_PAGE).map(({ items: _i, ...row }) => row);
    ctx.ok(res, slice, { pagination: { current_page: page, last_page: last, per_page: PER_PAGE, total: rows.length } });
  });

  router.get('/v1/store/pos/purchases/:id', ctx.requireAuth, (req, res) => {
    if (!/^\d+$/.test(req.params.id)) return ctx.fail(res, 404, 'الفاتورة غير موجودة');
    const record = purchases.rows.find((p) => p.id === Number(req.params.id));
    if (!record) return ctx.fail(res, 404, 'الفاتورة غير موجودة');
    ctx.ok(res, record);
  });

  // Three weeks of earlier invoices, so the list has pages to scroll; the seeded stock already holds them.
  if (purchases.rows.length === 0) {
    const s = suppliers();
    for (let i = 0; i < 14; i++) {
      const products = [pos.products[(i * 7) % pos.products.length], pos.products[(i * 11 + 3) % pos.products.length]];
      const r = createPurchase({
        invoiceNumber: '',
        party_id: s[i % s.length].id,
        receive_amount: i % 3 === 0 ? 0 : 1e9,
        vat_id: i % 4 === 0 ? 1 : null,
        payment_type_id: pos.paymentTypes[i % pos.paymentTypes.length].id,
        discountAmount: i % 5 === 0 ? 1000 : 0,
        discount_type: 'flat',
        shipping_charge: i % 2 ? 2500 : 0,
        purchaseDate: daysAgo(21 - i),
        note: i % 6 === 0 ? 'توريد شهري' : null,
        items: products.map((p, k) => ({ product_id: p.id, qty: 12 + k * 6, price: p.productPurchasePrice,
          sales_price: p.productSalePrice, whole_sale_price: p.productWholeSalePrice, dealer_price: p.productDealerPrice,
          batch_no: `S-${String(i + 1).padStart(3, '0')}-${k + 1}`, expire_date: `2027-${p2((i % 12) + 1)}-15` })),
      }, { addStock: false });
      // Settled in full: paid the total, no change.
      if (r.record && i % 3 !== 0) {
        r.record.paidAmount = r.record.totalAmount;
        r.record.change_amount = 0;
      }
    }
  }
};
