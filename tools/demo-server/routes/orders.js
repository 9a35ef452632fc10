'use strict';
// Store orders: the paged list, one order in full, the status change and the driver
// assignment. Orders live in ctx.db.orders (full records); the list answers with the shorter row.
// The driver list is served here only while no other module has registered it.

const normaliser = require('../normalise');

const STATUSES = ['pending', 'processing', 'shipped', 'delivered', 'canceled'];
const PER_PAGE = 10;

function seedDrivers() {
  return [
    { id: 1, name: 'علي حسين', phone: '07701234567', vehicle_number: 'بغداد 12345', license_number: 'RL-1001', photo: '', is_verified: true, rating_avg: 4.8, rating_count: 31 },
    { id: 2, name: 'مصطفى كريم', phone: '07809876543', vehicle_number: 'البصرة 55821', license_number: 'RL-1002', photo: '', is_verified: true, rating_avg: 4.5, rating_count: 18 },
    { id: 3, name: 'حيدر جاسم', phone: '07501112233', vehicle_number: 'أربيل 40910', license_number: 'RL-1003', photo: '', is_verified: false, rating_avg: 4.1, rating_count: 7 },
    { id: 4, name: 'كرار عباس', phone: '07723344556', vehicle_number: 'النجف 77102', license_number: 'RL-1004', photo: '', is_verified: true, rating_avg: 4.9, rating_count: 52 },
    { id: 5, name: 'سجاد محمد', phone: '07814455667', vehicle_number: '', license_number: '', photo: '', is_verified: false, rating_avg: 0, rating_count: 0 },
  ];
}

function seedOrders(drivers) {
  const customers = [
    { name: 'زينب علي', phone: '07705551234', address: 'بغداد، الكرادة، شارع 62، قرب جامع الأمين', city: 'بغداد', province: 'بغداد' },
    { name: 'محمد جاسم', phone: '07806662345', address: 'البصرة، العشار، شارع الكويت', city: 'البصرة', province: 'البصرة' },
    { name: 'نور الهدى حسن', phone: '07507773456', address: 'أربيل، شارع 100، مجمع إمباير', city: 'أربيل', province: 'أربيل' },
    { name: 'أحمد عبد الله', phone: '07718884567', address: 'النجف، حي الأنصار، قرب الكلية', city: 'النجف', province: 'النجف' },
    { name: 'فاطمة كاظم', phone: '07829995678', address: 'كربلاء، حي العباس، شارع الجمهورية', city: 'كربلاء', province: 'كربلاء' },
    { name: 'حسن الربيعي', phone: '07731116789', address: 'بغداد، المنصور، شارع 14 رمضان', city: 'بغداد', province: 'بغداد' },
    { name: 'مريم يوسف', phone: '07842227890', address: 'الموصل، الزهور، قرب المستشفى', city: 'الموصل', province: 'نينوى' },
  ];
  const products = [
    { product: 'سماعة لاسلكية بلوتوث', price: 35000 },
    { product: 'شاحن سريع 25 واط', price: 15000 },
    { product: 'كابل شحن تايب سي 2 متر', price: 7500 },
    { product: 'ساعة ذكية رياضية', price: 65000 },
    { product: 'حافظة هاتف جلد', price: 12500 },
    { product: 'باور بانك 20000 ملي أمبير', price: 42000 },
    { product: 'لوحة مفاتيح عربية', price: 28000 },
    { product: 'ماوس لاسلكي', price: 18000 },
  ];
  const companies = [
    { company: 'شركة البرق للتوصيل', cost: 5000 },
    { company: 'توصيل الرافدين', cost: 4000 },
  ];
  const payments = ['الدفع عند الاستلام', 'زين كاش', 'بطاقة ماستر كارد'];
  const notes = ['يرجى الاتصال قبل الوصول', null, 'التسليم بعد الساعة الرابعة عصراً', null, 'تغليف هدية من فضلك'];

  const orders = [];
  const start = Date.UTC(2024, 4, 2, 9, 0, 0);
  for (let i = 0; i < 27; i++) {
    const id = 1001 + i;
    const customer = customers[i % customers.length];
    const lineCount = 1 + (i % 4);
    const items = [];
    for (let k = 0; k < lineCount; k++) {
      const p = products[(i * 3 + k) % products.length];
      const qty = 1 + ((i + k) % 3);
      items.push({ id: id * 10 + k, product_id: 1 + ((i * 3 + k) % products.length), product: p.product, qty, price: p.price, total: qty * p.price, photo: '' });
    }
    const shipping = i % 5 === 4 ? null : companies[i % companies.length];
    const shippingCost = shipping ? shipping.cost : 0;
    const subtotal = items.reduce((s, it) => s + it.total, 0);
    const status = STATUSES[(i * 2 + Math.floor(i / 5)) % STATUSES.length];
    const driver = status === 'shipped' || status === 'delivered' ? drivers[i % drivers.length] : null;
    orders.push({
      id,
      order_number: `ORD-${id}`,
      status,
      total: subtotal + shippingCost,
      subtotal,
      customer_name: customer.name,
      customer_phone: customer.phone,
      shipping_address: { address: customer.address, city: customer.city, province: customer.province, country: 'العراق' },
      shipping: shipping ? { company: shipping.company, cost: shipping.cost } : null,
      shipping_cost: shippingCost,
      payment_method: payments[i % payments.length],
      driver: driver ? { id: driver.id, name: driver.name, phone: driver.phone } : null,
      notes: notes[i % notes.length],
      created_at: new Date(start + i * 5.5 * 3600 * 1000).toISOString(),
      items,
    });
  }
  // Newest first, as the store's list shows them.
  return orders.reverse();
}

function listRow(order) {
  return {
    id: order.id,
    order_number: order.order_number,
    total: order.total,
    customer: order.customer_name,
    phone: order.customer_phone,
    status: order.status,
    created_at: order.created_at,
  };
}

module.exports = (router, ctx) => {
  const { db } = ctx;
  const norm = normaliser(ctx);
  if (!db.drivers) db.drivers = seedDrivers();
  if (!db.orders) db.orders = seedOrders(db.drivers);

  const findOrder = (raw) => {
    if (!/^\d+$/.test(String(raw))) return null;
    return db.orders.find((o) => o.id === Number(raw)) || null;
  };

  router.get('/v1/store/orders', ctx.requireAuth, (req, res) => {
    const page = /^\d+$/.test(String(req.query.page || '')) ? Math.max(1, Number(req.query.page)) : 1;
    const search = String(req.query.search || '').trim().toLowerCase();
    const status = String(req.query.status || '').trim();
    let rows = db.orders;
    if (status) rows = rows.filter((o) => o.status === status);
    if (search) {
      rows = rows.filter((o) =>
        String(o.order_number).toLowerCase().includes(search) ||
        String(o.customer_name || '').toLowerCase().includes(search) ||
        String(o.customer_phone || '').includes(search));
    }
    // The list's order is the server's to choose. Normalised, it lists the oldest first, so a new
    // order (a search for it too) turns up on the last page rather than the first.
    if (norm.on()) {
      rows = [...rows].sort((a, b) => String(a.created_at).localeCompare(String(b.created_at)) || a.id - b.id);
    }
    const lastPage = Math.max(1, Math.ceil(rows.length / PER_PAGE));
    const slice = rows.slice((page - 1) * PER_PAGE, page * PER_PAGE).map(listRow);
    return ctx.ok(res, slice, {
      pagination: { current_page: page, last_page: lastPage, per_page: PER_PAGE, total: rows.length },
    });
  });

  router.get('/v1/store/orders/:id', ctx.requireAuth, (req, res) => {
    const order = findOrder(req.params.id);
    if (!order) return ctx.fail(res, 404, 'الطلب غير موجود');
    return ctx.ok(res, order);
  });

  router.post('/v1/store/orders/:id/status', ctx.requireAuth, (req, res) => {
    const order = findOrder(req.params.id);
    if (!order) return ctx.fail(res, 404, 'الطلب غير موجود');
    const status = req.body && req.body.status;
    if (typeof status !== 'string' || !STATUSES.includes(status)) {
      return ctx.fail(res, 422, 'الحالة المختارة غير صالحة', { errors: { status: ['الحالة المختارة غير صالحة'] } });
    }
    order.status = status;
    return res.status(200).json({ status: true, message: 'تم تحديث حالة الطلب', data: { id: order.id, status: order.status } });
  });

  router.post('/v1/store/orders/:id/assign-driver', ctx.requireAuth, (req, res) => {
    const order = findOrder(req.params.id);
    if (!order) return ctx.fail(res, 404, 'الطلب غير موجود');
    const raw = req.body ? req.body.driver_id : undefined;
    const driver = db.drivers.find((d) => String(d.id) === String(raw));
    if (!driver) {
      return ctx.fail(res, 422, 'السائق المختار غير موجود', { errors: { driver_id: ['السائق المختار غير موجود'] } });
    }
    order.driver = { id: driver.id, name: driver.name, phone: driver.phone };
    return res.status(200).json({
      status: true,
      message: 'تم تعيين السائق',
      data: { order_id: order.id, driver: order.driver },
    });
  });

  // The drivers' own module serves this when present (it registers first); this one stands in
  // for the assignment page until then.
  router.get('/v1/store/drivers', ctx.requireAuth, (req, res) => {
    const q = String(req.query.q || '').trim().toLowerCase();
    let rows = db.drivers;
    if (q) rows = rows.filter((d) => String(d.name || '').toLowerCase().includes(q) || String(d.phone || '').includes(q));
    return ctx.ok(res, rows);
  });
};
