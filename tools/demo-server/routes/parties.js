'use strict';
// Store parties (customers and suppliers with the balances the server keeps for them) and the
// online shop's customers. Starting a conversation with a customer is in chats.js: it finds the
// customer here by `user_id`.

const normaliser = require('../normalise');

const PARTY_TYPES = ['Retailer', 'Dealer', 'Wholesaler', 'Supplier'];
const PER_PAGE = 10;

const isBlank = (v) => v === undefined || v === null || (typeof v === 'string' && v.trim() === '');
const text = (v) => (typeof v === 'string' ? v.trim() : '');
const textOrNull = (v) => (typeof v === 'string' && v.trim() !== '' ? v.trim() : null);
const isEmail = (v) => /^[^\s@]+@[^\s@]+\.[^\s@]+$/.test(v);
const round2 = (v) => Math.round((v + Number.EPSILON) * 100) / 100;
const idParam = (req) => (/^\d+$/.test(req.params.id) ? Number(req.params.id) : NaN);

module.exports = (router, ctx) => {
  const { db } = ctx;
  const norm = normaliser(ctx);

  // ----- parties ---------------------------------------------------------------------------------
  db.parties = db.parties || [];
  const partySeed = [
    ['أحمد الساعدي', '07701234567', 'ahmed@example.com', 'بغداد - الكرادة', 'Retailer', 85000, 'due', 250000, 85000, 0],
    ['مرتضى الجبوري', '07811122233', null, 'بغداد - المنصور', 'Wholesaler', 0, 'due', null, 0, 15000],
    ['زينب العبيدي', '07509988776', 'zainab@example.com', null, 'Retailer', 0, 'due', 100000, 12500.5, 0],
    ['علي الموسوي', '07723344556', null, 'البصرة - العشار', 'Dealer', 40000, 'advance', 500000, 0, 40000],
    ['حسين الكعبي', '07705566778', null, null, 'Retailer', 0, 'due', null, 3200, 0],
    ['فاطمة الزبيدي', '07819988771', null, 'النجف', 'Retailer', 0, 'due', null, 0, 0],
    ['سجاد الربيعي', '07501231234', null, null, 'Wholesaler', 120000, 'due', 1000000, 120000, 0],
    ['نور الهدى التميمي', '07712349876', 'noor@example.com', 'كربلاء', 'Retailer', 0, 'due', null, 0, 7500],
    ['مصطفى الشمري', '07817654321', null, null, 'Dealer', 0, 'due', 300000, 45000, 0],
    ['رقية الحسيني', '07506543210', null, 'الحلة', 'Retailer', 0, 'due', null, 0, 0],
    ['كرار العزاوي', '07709871234', null, null, 'Retailer', 0, 'due', null, 9000, 0],
    ['هبة الدليمي', '07812345098', null, 'الرمادي', 'Wholesaler', 0, 'due', null, 0, 0],
    ['عباس الخفاجي', '07503216547', null, null, 'Retailer', 0, 'due', null, 1500, 0],
    ['شركة الرافدين للمواد الغذائية', '07701110001', 'rafidain@example.com', 'بغداد - الشورجة', 'Supplier', 0, 'due', null, 0, 0],
    ['مؤسسة دجلة للتجارة', '07801110002', null, 'بغداد - جميلة', 'Supplier', 250000, 'advance', null, 0, 250000],
    ['مصنع الفرات للألبان', '07501110003', null, 'الحلة', 'Supplier', 0, 'due', null, 180000, 0],
    ['شركة بغداد للمنظفات', '07711110004', null, null, 'Supplier', 0, 'due', null, 0, 0],
    ['مخابز النخلة', '', null, null, 'Supplier', 0, 'due', null, 0, 0],
  ];
  let customerNo = 0;
  let supplierNo = 0;
  for (const [name, phone, email, address, type, opening, openingType, limit, due, wallet] of partySeed) {
    // The ids other areas name: customers from 100, suppliers from 300.
    const id = type === 'Supplier' ? 300 + supplierNo++ : 100 + customerNo++;
    const fields = { name, phone, email, address, type, opening_balance: opening, opening_balance_type: openingType,
      credit_limit: limit, due, wallet };
    const existing = db.parties.find((p) => p.name === name);
    if (existing) Object.assign(existing, { ...fields, ...existing, due: existing.due || due, wallet });
    else db.parties.push({ id, ...fields });
  }
  const nextPartyId = () => Math.max(0, ...db.parties.map((p) => p.id)) + 1;
  const isSupplier = (p) => p.type === 'Supplier';

  const partyRow = (p) => ({
    id: p.id,
    name: p.name,
    phone: p.phone === undefined ? null : p.phone,
    email: p.email === undefined ? null : p.email,
    address: p.address === undefined ? null : p.address,
    type: p.type,
    opening_balance: p.opening_balance || 0,
    opening_balance_type: p.opening_balance_type || 'due',
    credit_limit: p.credit_limit === undefined ? null : p.credit_limit,
    due: round2(Number(p.due) || 0),
    wallet: round2(Number(p.wallet) || 0),
  });

  router.get('/v1/store/parties', ctx.requireAuth, (req, res) => {
    const kind = req.query.type;
    if (kind !== undefined && kind !== 'Customer' && kind !== 'Supplier') {
      return ctx.fail(res, 422, 'نوع الطرف غير صالح', { errors: { type: ['Customer أو Supplier'] } });
    }
    const page = /^\d+$/.test(String(req.query.page || '1')) ? Math.max(1, Number(req.query.page || 1)) : 1;
    const search = text(req.query.search).toLowerCase();
    let rows = db.parties.filter((p) => (kind === undefined ? true : kind === 'Supplier' ? isSupplier(p) : !isSupplier(p)));
    if (search) {
      rows = rows.filter((p) => [p.name, p.phone, p.email].some((v) => typeof v === 'string' && v.toLowerCase().includes(search)));
    }
    rows = [...rows].sort((a, b) => b.id - a.id);
    const lastPage = Math.max(1, Math.ceil(rows.length / PER_PAGE));
    const slice = rows.slice((page - 1) * PER_PAGE, page * PER_PAGE).map(partyRow);
    return ctx.ok(res, slice, {
      pagination: { current_page: page, last_page: lastPage, per_page: PER_PAGE, total: rows.length },
    });
  });

  // The fields of a create or an update, or { errors } when they are refused.
  const readParty = (b) => {
    const errors = {};
    if (typeof b.name !== 'string' || b.name.trim() === '') errors.name = ['الاسم مطلوب'];
    if (!PARTY_TYPES.includes(b.type)) errors.type = ['نوع الطرف غير صالح'];
    if (!isBlank(b.email) && (typeof b.email !== 'string' || !isEmail(b.email.trim()))) errors.email = ['البريد الإلكتروني غير صالح'];
    for (const key of ['phone', 'email', 'address']) {
      if (b[key] !== undefined && b[key] !== null && typeof b[key] !== 'string') errors[key] = ['قيمة غير صالحة'];
    }
    const opening = b.opening_balance === undefined || b.opening_balance === null ? 0 : b.opening_balance;
    if (typeof opening !== 'number' || !Number.isFinite(opening) || opening < 0) errors.opening_balance = ['الرصيد الافتتاحي غير صالح'];
    const openingType = b.opening_balance_type === undefined ? 'due' : b.opening_balance_type;
    if (openingType !== 'due' && openingType !== 'advance') errors.opening_balance_type = ['نوع الرصيد غير صالح'];
    const limit = b.credit_limit === undefined ? null : b.credit_limit;
    if (limit !== null && (typeof limit !== 'number' || !Number.isFinite(limit) || limit < 0)) errors.credit_limit = ['حد الائتمان غير صالح'];
    if (Object.keys(errors).length) return { errors };
    return {
      fields: {
        name: norm.text(b.name.trim()), phone: norm.phone(textOrNull(b.phone)), email: norm.email(textOrNull(b.email)),
        address: norm.text(textOrNull(b.address)), type: b.type, opening_balance: norm.money(opening), opening_balance_type: openingType,
        credit_limit: norm.money(limit),
      },
    };
  };
  const refuse = (res, errors) => ctx.fail(res, 422, Object.values(errors)[0][0], { errors });

  router.post('/v1/store/parties', ctx.requireAuth, (req, res) => {
    const read = readParty(req.body || {});
    if (read.errors) return refuse(res, read.errors);
    const f = read.fields;
    const party = { id: nextPartyId(), ...f,
      due: f.opening_balance_type === 'due' ? f.opening_balance : 0,
      wallet: f.opening_balance_type === 'advance' ? f.opening_balance : 0 };
    db.parties.push(party);
    return ctx.ok(res, partyRow(party));
  });

  router.put('/v1/store/parties/:id', ctx.requireAuth, (req, res) => {
    const party = db.parties.find((p) => p.id === idParam(req));
    if (!party) return ctx.fail(res, 404, 'الطرف غير موجود');
    const read = readParty(req.body || {});
    if (read.errors) return refuse(res, read.errors);
    Object.assign(party, read.fields);  // due and wallet are the server's own
    return ctx.ok(res, partyRow(party));
  });

  router.delete('/v1/store/parties/:id', ctx.requireAuth, (req, res) => {
    const index = db.parties.findIndex((p) => p.id === idParam(req));
    if (index < 0) return ctx.fail(res, 404, 'الطرف غير موجود');
    db.parties.splice(index, 1);
    return ctx.ok(res, null, { message: 'تم الحذف' });
  });

  // ----- online-shop customers ---------------------------------------------------------------------
  // user_id 101..105 are the customers of the seeded conversations.
  db.customers = db.customers || [
    { id: 31, user_id: 101, name: 'أحمد الشمري', phone: '0551112233', email: 'ahmed.sh@example.com',
      shipping_address: { address: 'حي الملقا، شارع أنس بن مالك', city: 'الرياض', state: 'الرياض', zip_code: '13521', country: 'السعودية' } },
    { id: 32, user_id: 102, name: 'نورة القحطاني', phone: '0564445566', email: null,
      shipping_address: { address: 'شارع التحلية', city: 'جدة', state: 'مكة المكرمة', zip_code: '', country: 'السعودية' } },
    { id: 33, user_id: 103, name: 'خالد الدوسري', phone: '0537778899', email: 'khaled@example.com', shipping_address: null },
    { id: 34, user_id: 104, name: 'ريم الحربي', phone: '', email: 'reem@example.com',
      shipping_address: { address: 'الكرادة داخل، قرب ساحة الواثق', city: 'بغداد', state: 'بغداد', zip_code: '10071', country: 'العراق' } },
    { id: 35, user_id: 105, name: 'فهد المطيري', phone: '0509990011', email: null,
      shipping_address: { address: 'حي الجامعة', city: 'البصرة', state: 'البصرة', zip_code: null, country: null } },
    { id: 36, user_id: null, name: 'سارة الكبيسي', phone: '+964 770 123 4567', email: null,
      shipping_address: { address: 'المنصور، شارع 14 رمضان', city: 'بغداد', state: 'بغداد', zip_code: '10013', country: 'العراق' } },
  ];
  let nextUserId = 200;

  const customerRow = (c) => ({
    id: c.id,
    user_id: c.user_id === undefined ? null : c.user_id,
    name: c.name === undefined ? null : c.name,
    phone: c.phone === undefined ? null : c.phone,
    email: c.email === undefined ? null : c.email,
    shipping_address: c.shipping_address ? { ...c.shipping_address } : null,
  });

  router.get('/v1/store/customers', ctx.requireAuth, (req, res) => {
    const q = text(req.query.q).toLowerCase();
    const rows = db.customers
      .filter((c) => !q || [c.name, c.phone, c.email].some((v) => typeof v === 'string' && v.toLowerCase().includes(q)))
      .sort((a, b) => b.id - a.id)
      .map(customerRow);
    return ctx.ok(res, rows);
  });

  const ADDRESS_KEYS = ['address', 'city', 'state', 'zip_code', 'country'];
  const readCustomer = (b, creating) => {
    const errors = {};
    for (const key of ['name', 'phone', 'email', 'password', ...ADDRESS_KEYS]) {
      if (b[key] !== undefined && b[key] !== null && typeof b[key] !== 'string') errors[key] = ['يجب أن تكون القيمة نصاً'];
    }
    if (isBlank(b.name)) errors.name = ['اسم العميل مطلوب'];
    if (!isBlank(b.email) && !errors.email && !isEmail(b.email.trim())) errors.email = ['البريد الإلكتروني غير صالح'];
    if (b.password !== undefined && !errors.password && b.password.length < 6) errors.password = ['كلمة المرور 6 أحرف على الأقل'];
    if (creating && !isBlank(b.phone) && db.customers.some((c) => norm.phone(text(c.phone)) === norm.phone(text(b.phone)))) {
      errors.phone = ['رقم الهاتف مستخدم من قبل'];
    }
    if (Object.keys(errors).length) return { errors };
    const address = {};
    for (const key of ADDRESS_KEYS) address[key] = norm.text(textOrNull(b[key]));
    return { fields: { name: norm.text(b.name.trim()), phone: norm.phone(text(b.phone)), email: norm.email(textOrNull(b.email)),
      shipping_address: address },
      password: b.password };
  };

  router.post('/v1/store/customers', ctx.requireAuth, (req, res) => {
    const read = readCustomer(req.body || {}, true);
    if (read.errors) return refuse(res, read.errors);
    const customer = { id: Math.max(0, ...db.customers.map((c) => c.id)) + 1,
      user_id: read.password !== undefined ? nextUserId++ : null, ...read.fields };
    db.customers.push(customer);
    return ctx.ok(res, customerRow(customer), { message: 'تم إضافة العميل' });
  });

  router.put('/v1/store/customers/:id', ctx.requireAuth, (req, res) => {
    const customer = db.customers.find((c) => c.id === idParam(req));
    if (!customer) return ctx.fail(res, 404, 'العميل غير موجود');
    const read = readCustomer(req.body || {}, false);
    if (read.errors) return refuse(res, read.errors);
    Object.assign(customer, read.fields);
    if (read.password !== undefined && customer.user_id === null) customer.user_id = nextUserId++;
    return ctx.ok(res, customerRow(customer), { message: 'تم تحديث العميل' });
  });

  router.delete('/v1/store/customers/:id', ctx.requireAuth, (req, res) => {
    const index = db.customers.findIndex((c) => c.id === idParam(req));
    if (index < 0) return ctx.fail(res, 404, 'العميل غير موجود');
    db.customers.splice(index, 1);
    return ctx.ok(res, null, { message: 'تم حذف العميل' });
  });
};
