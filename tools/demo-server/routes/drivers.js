'use strict';
// Delivery drivers: list with search, create and update as multipart forms (update through
// `_method` = PUT), delete, the verified switch, and each driver's assigned orders.

const normaliser = require('../normalise');

module.exports = (router, ctx) => {
  const norm = normaliser(ctx);
  const photos = new Map(); // driver id -> { type, data }
  const db = {
    drivers: [
      { id: 1, name: 'كاظم جواد', phone: '07711112222', vehicle_number: 'بغداد 45821', license_number: 'DL-77120',
        photo: ctx.staticUrl('avatars/manager.png'), is_verified: true, rating_avg: 4.8, rating_count: 57 },
      { id: 2, name: 'صادق عبد الله', phone: '07822223333', vehicle_number: 'البصرة 11902', license_number: '',
        photo: '', is_verified: false, rating_avg: 4.1, rating_count: 12 },
      { id: 3, name: 'ليث ناصر', phone: '', vehicle_number: '', license_number: '', photo: null, is_verified: false,
        rating_avg: 0, rating_count: 0 },
      { id: 4, name: 'مرتضى كريم', phone: '+964 750 123 4567', vehicle_number: 'أربيل 3310', license_number: 'LIC-٤٤',
        photo: '', is_verified: true, rating_avg: 3.9, rating_count: 8 },
    ],
    orders: {
      1: [
        { id: 1042, order_number: 'ORD-1042', total: 45000.0, created_at: '2026-12-10 14:22', status: 'delivered' },
        { id: 1051, order_number: 'ORD-1051', total: 18500, created_at: '2026-12-12 09:05', status: 'assigned' },
        { id: 1063, order_number: 'ORD-1063', total: '72250.5', created_at: '2026-12-13 18:40', status: 'processing' },
      ],
      2: [{ id: 1055, order_number: 'ORD-1055', total: 9000, created_at: '2026-12-12 11:30', status: 'canceled' }],
    },
    nextId: 5,
  };
  ctx.db.drivers = db.drivers;

  const text = (v) => (typeof v === 'string' ? v.trim() : '');
  const find = (param) => (/^\d+$/.test(param) ? db.drivers.find((d) => d.id === Number(param)) : undefined);
  const photoUrl = (id) => `${ctx.baseUrl}/api/demo/driver-photos/${id}-${Date.now()}.jpg`;

  // Empty optional parts clear the stored value; a missing photo part keeps the stored photo.
  const save = (req, res, driver) => {
    const b = req.body || {};
    const name = text(b.name);
    if (!name) return ctx.fail(res, 422, 'اسم السائق مطلوب', { errors: { name: ['اسم السائق مطلوب'] } });
    const phone = norm.phone(text(b.phone));
    if (phone && db.drivers.some((d) => d !== driver && norm.phone(d.phone) === phone)) {
      return res.status(422).json({ errors: { phone: ['رقم الهاتف مستخدم لسائق آخر'] } });
    }
    const file = (req.files || []).find((f) => f.fieldname === 'photo');
    if (file && file.size > 2 * 1024 * 1024) return res.status(413).send('Payload Too Large');
    // Normalised, a deleted newest driver's id is given again, as in the store's other whole lists.
    const newId = () => (norm.on() ? Math.max(0, ...db.drivers.map((d) => d.id)) + 1 : db.nextId++);
    const record = driver || { id: newId(), is_verified: false, rating_avg: 0, rating_count: 0, photo: '' };
    Object.assign(record, { name: norm.text(name), phone, vehicle_number: norm.text(text(b.vehicle_number)),
      license_number: norm.text(text(b.license_number)) });
    if (text(b.password)) record.has_password = true;
    if (file) {
      photos.set(record.id, { type: file.mimetype || 'image/jpeg', data: file.buffer });
      record.photo = photoUrl(record.id);
    }
    if (!driver) db.drivers.push(record);
    const { has_password, ...shown } = record;
    ctx.ok(res, shown);
  };

  router.get('/demo/driver-photos/:name', (req, res) => {
    const id = Number(String(req.params.name).split('-')[0]);
    const p = photos.get(id);
    if (!p) return res.status(404).end();
    res.set('Content-Type', p.type).send(p.data);
  });

  router.get('/v1/store/drivers', ctx.requireAuth, (req, res) => {
    const q = String(req.query.q || '').trim().toLowerCase();
    const rows = q ? db.drivers.filter((d) => d.name.toLowerCase().includes(q) || (d.phone || '').includes(q)) : db.drivers;
    ctx.ok(res, rows.map(({ has_password, ...d }) => d));
  });

  router.post('/v1/store/drivers', ctx.requireAuth, (req, res) => save(req, res, null));

  router.post('/v1/store/drivers/:id', ctx.requireAuth, (req, res) => {
    const driver = find(req.params.id);
    if (!driver) return ctx.fail(res, 404, 'السائق غير موجود');
    if (String((req.body || {})._method || '').toUpperCase() !== 'PUT') return ctx.fail(res, 405, 'Method not allowed');
    save(req, res, driver);
  });

  router.delete('/v1/store/drivers/:id', ctx.requireAuth, (req, res) => {
    const driver = find(req.params.id);
    if (!driver) return ctx.fail(res, 404, 'السائق غير موجود');
    db.drivers.splice(db.drivers.indexOf(driver), 1);
    ctx.ok(res, null, { message: 'تم حذف السائق' });
  });

  router.post('/v1/store/drivers/:id/toggle-verify', ctx.requireAuth, (req, res) => {
    const driver = find(req.params.id);
    if (!driver) return ctx.fail(res, 404, 'السائق غير موجود');
    driver.is_verified = !driver.is_verified;
    ctx.ok(res, { id: driver.id, is_verified: driver.is_verified });
  });

  router.get('/v1/store/drivers/:id/orders', ctx.requireAuth, (req, res) => {
    const driver = find(req.params.id);
    if (!driver) return ctx.fail(res, 404, 'السائق غير موجود');
    ctx.ok(res, db.orders[driver.id] || []);
  });
};
