'use strict';
// The store's order entry: its configuration (customers with shipping addresses, payment
// methods, shipping companies, drivers, catalogue) and the order submission, which adds the order
// to the store's orders (routes/orders.js).

const normaliser = require('../normalise');

module.exports = (router, ctx) => {
  const norm = normaliser(ctx);
  const addresses = [
    { address: 'شارع فلسطين، قرب ساحة بيروت', city: 'بغداد', state: 'الرصافة', country: 'العراق' },
    { address: 'حي الجزائر، شارع 14', city: 'البصرة', state: 'البصرة' },
    { address: 'شارع 100 متري', city: 'أربيل', state: 'أربيل', country: 'العراق' },
  ];
  const paymentMethods = [
    { id: 1, name: 'الدفع عند الاستلام' },
    { id: 2, name: 'زين كاش' },
    { id: 3, name: 'تحويل بنكي' },
  ];
  let nextOrderId = 2001;

  const catalogue = () => ctx.db.pos || { customers: [], products: [], categories: [], brands: [] };
  const customers = () =>
    catalogue().customers.map((c, i) => ({ id: c.id, name: c.name, phone: c.phone, ...(i < addresses.length * 2 && i % 2 === 0 ? { shipping_address: addresses[i / 2] } : {}) }));
  const isNum = (v) => typeof v === 'number' && Number.isFinite(v);

  router.get('/v1/store/admincheckout', ctx.requireAuth, (req, res) => {
    const pos = catalogue();
    ctx.ok(res, {
      customers: customers(),
      payment_methods: paymentMethods,
      shipping_companies: (ctx.db.shippingCompanies || []).map(({ id, name, cost }) => ({ id, name, cost })),
      drivers: (ctx.db.drivers || []).map(({ id, name, phone }) => ({ id, name, phone })),
      categories: pos.categories,
      brands: pos.brands,
      products: pos.products,
    });
  });

  router.post('/v1/store/admincheckout/submit', ctx.requireAuth, (req, res) => {
    const b = req.body && typeof req.body === 'object' ? req.body : {};
    const items = Array.isArray(b.items) ? b.items : [];
    const fail = (message, errors) => res.status(200).json({ status: false, message, errors });
    if (!customers().some((c) => c.id === b.customer_id)) return fail('العميل غير موجود', { customer_id: ['العميل غير موجود'] });
    if (!paymentMethods.some((p) => p.id === b.payment_method_id)) return fail('طريقة الدفع غير صالحة', { payment_method_id: ['طريقة الدفع غير صالحة'] });
    if (b.shipping_company_id != null && !(ctx.db.shippingCompanies || []).some((c) => c.id === b.shipping_company_id)) {
      return fail('شركة الشحن غير موجودة', { shipping_company_id: ['شركة الشحن غير موجودة'] });
    }
    if (b.driver_id != null && !(ctx.db.drivers || []).some((d) => d.id === b.driver_id)) return fail('السائق غير موجود', { driver_id: ['السائق غير موجود'] });
    if (items.length === 0) return fail('يجب إضافة منتج واحد على الأقل', { items: ['السلة فارغة'] });
    for (const it of items) {
      if (!catalogue().products.some((p) => p.id === it.product_id)) return fail('منتج غير موجود في الطلب', { items: ['منتج غير موجود'] });
      if (!isNum(it.qty) || it.qty <= 0 || !isNum(it.price)) return fail('بيانات المنتجات غير صالحة', { items: ['كمية أو سعر غير صالح'] });
      if (!['sale', 'wholesale', 'dealer'].includes(it.price_type)) return fail('نوع السعر غير صالح', { items: ['نوع السعر غير صالح'] });
    }
    let subtotal = items.reduce((s, it) => s + it.qty * it.price, 0);
    let shipping = isNum(b.shipping_cost) ? b.shipping_cost : 0;
    let total = subtotal + shipping;
    const prices = items.map((it) => norm.money(it.price));
    let lineTotals = items.map((it) => it.qty * it.price);
    if (norm.on()) {
      ({ subtotal, shipping, total, lineTotals } = norm.invoiceTotals({
        lines: items.map((it, k) => ({ qty: it.qty, price: prices[k] })), shipping }));
    }
    const customer = customers().find((c) => c.id === b.customer_id);
    const company = b.shipping_company_id == null ? null : (ctx.db.shippingCompanies || []).find((c) => c.id === b.shipping_company_id);
    const driver = b.driver_id == null ? null : (ctx.db.drivers || []).find((d) => d.id === b.driver_id);
    const payment = paymentMethods.find((p) => p.id === b.payment_method_id);
    // The order joins the store's orders, newest first, as the list and the details read them.
    const orders = ctx.db.orders || (ctx.db.orders = []);
    const id = Math.max(nextOrderId, ...orders.map((o) => o.id + 1));
    nextOrderId = id + 1;
    const order = {
      id,
      order_number: `ORD-${id}`,
      status: 'pending',
      total,
      subtotal,
      customer_name: customer.name,
      customer_phone: customer.phone || null,
      shipping_address: { address: norm.text(String(b.address ?? '')), city: norm.text(String(b.city ?? '')),
        province: norm.text(String(b.province ?? '')), country: norm.text(String(b.country ?? '')) },
      shipping: company ? { company: company.name, cost: shipping } : null,
      shipping_cost: shipping,
      payment_method: payment.name,
      driver: driver ? { id: driver.id, name: driver.name, phone: driver.phone } : null,
      notes: norm.text(String(b.notes ?? '')) || null,
      created_at: new Date().toISOString(),
      items: items.map((it, k) => {
        const product = catalogue().products.find((p) => p.id === it.product_id);
        return { id: id * 10 + k, product_id: it.product_id, product: product.productName, qty: it.qty, price: prices[k],
          total: lineTotals[k], photo: product.photo || '' };
      }),
    };
    orders.unshift(order);
    ctx.ok(res, null, { message: 'تم إنشاء الطلب بنجاح', order_id: order.id });
  });
};
