'use strict';
// Party dues: the paged list of parties with their balances, one party's invoices that still carry
// a balance with their collections, recording a collection against invoices, and changing one.
// Balances live on the parties of parties.js (db.parties); invoices and collections in db.dues,
// which the printed statement (dues_statement.js) reads too. Seeded on first use, since the
// parties module loads after this one.

const normaliser = require('../normalise');

const PER_PAGE = 10;
const round2 = (v) => Math.round((v + Number.EPSILON) * 100) / 100;
const isDate = (v) => typeof v === 'string' && /^\d{4}-\d{2}-\d{2}$/.test(v) && !Number.isNaN(Date.parse(v));
const isNumberText = (v) => typeof v === 'string' && /^\s*-?\d+(\.\d+)?\s*$/.test(v);
const key = (n) => String(n === undefined || n === null ? '' : n).trim().toUpperCase();

module.exports = (router, ctx) => {
  const { db } = ctx;
  const norm = normaliser(ctx);
  // Amounts are checked rounded as always and, normalised, stored in the server's own cents.
  const cents = (v) => (norm.on() ? norm.money(v) : round2(v));
  const p2 = (x) => String(x).padStart(2, '0');
  const day = (n) => {
    const d = new Date(Date.now() - n * 86400000);
    return `${d.getFullYear()}-${p2(d.getMonth() + 1)}-${p2(d.getDate())}`;
  };

  // [party id, number, type, days ago, total, paid]; what stays unpaid adds up to the party's due.
  const INVOICES = [
    [100, 'INV-00120', 'sale', 20, 150000, 100000],
    [100, 'INV-00131', 'sale', 6, 60000, 25000],
    [100, 'INV-00140', 'sale', 2, 12000, 12000],
    [102, 'INV-00152', 'sale', 9, 20000.5, 7500],
    [104, 'INV-00160', 'sale', 4, 3200, 0],
    [106, 'INV-00101', 'sale', 58, 40000, 30000],
    [106, 'INV-00104', 'sale', 51, 25000, 10000],
    [106, 'INV-00109', 'sale', 44, 18000, 8000],
    [106, 'INV-00113', 'sale', 37, 30000, 20000],
    [106, 'INV-00117', 'sale', 30, 22000, 2000],
    [106, 'INV-00122', 'sale', 23, 16000, 6000],
    [106, 'INV-00126', 'sale', 16, 35000, 15000],
    [106, 'INV-00133', 'sale', 9, 14000, 0],
    [106, 'INV-00138', 'sale', 3, 25000, 5000],
    [108, 'INV-00144', 'sale', 12, 30000, 10000],
    [108, 'INV-00147', 'sale', 5, 25000, 0],
    [110, 'INV-00150', 'sale', 7, 9000, 0],
    [112, 'INV-00155', 'sale', 1, 4000, 2500],
    [302, 'PUR-0051', 'purchase', 25, 150000, 50000],
    [302, 'PUR-0063', 'purchase', 8, 80000, 0],
  ];
  // [party id, invoice number or null, amount, remaining after, payment type id, days ago, user, notes]
  const COLLECTIONS = [
    [100, 'INV 00120', 60000, 90000, 1, 15, 'مدير المتجر', ''],
    [100, 'inv-00120 ', 40000, 50000, 2, 0, 'مدير المتجر', 'دفعة ثانية'],
    [100, 'INV-00131', 25000, 35000, 1, 1, 'كاشير 1', null],
    [100, null, 10000, 85000, 1, 0, 'مدير المتجر', 'دفعة على الحساب'],
    [102, 'INV-00152', 7500, 12500.5, 3, 3, 'كاشير 1', 'تحويل من الزبون'],
    [106, 'INV-00101', 30000, 10000, 1, 50, 'مدير المتجر', ''],
    [106, 'INV-00104', 10000, 15000, 1, 45, 'كاشير 1', ''],
    [106, 'INV-00113', 20000, 10000, 2, 30, 'مدير المتجر', 'على دفعتين'],
    [106, 'INV-00126', 15000, 20000, 1, 10, 'كاشير 1', null],
    [106, '', 5000, 120000, 1, 2, 'مدير المتجر', 'عربون'],
    [108, 'INV-00144', 10000, 20000, 5, 6, 'مدير المتجر', ''],
    [302, 'PUR-0051', 50000, 100000, 3, 20, 'مدير المتجر', 'تحويل للمورد'],
  ];

  const seed = () => {
    if (db.dues) return db.dues;
    const invoices = INVOICES.map(([partyId, invoiceNumber, type, ago, total, paid], i) => ({
      id: i + 1, party_id: partyId, invoiceNumber, type, date: day(ago),
      totalAmount: total, paidAmount: paid, dueAmount: round2(total - paid),
    }));
    const collections = COLLECTIONS.map(([partyId, number, amount, after, typeId, ago, user, notes], i) => ({
      id: i + 1, party_id: partyId, invoiceNumber: number, payDueAmount: amount, dueAmountAfterPay: after,
      payment_type_id: typeId, paymentDate: day(ago), user, notes,
    }));
    // A large store's extra records (large_seed.js), numbered after these.
    const extra = db.extraDues || { invoices: [], collections: [] };
    extra.invoices.forEach((inv) => invoices.push({ ...inv, id: invoices.length + 1 }));
    extra.collections.forEach((c) => collections.push({ ...c, id: collections.length + 1 }));
    db.dues = { invoices, collections, nextCollectionId: collections.length + 1 };
    return db.dues;
  };

  const parties = () => db.parties || [];
  const findParty = (id) => parties().find((p) => p.id === id);
  const paymentTypes = () => (db.paymentTypes || []).filter((p) => p.status === 1);
  const paymentTypeName = (id) => ((db.paymentTypes || []).find((p) => p.id === id) || {}).name || null;
  const isSupplier = (p) => p.type === 'Supplier';
  const partyRow = (p) => ({ id: p.id, name: p.name, phone: p.phone === undefined ? null : p.phone, type: p.type,
    due: round2(Number(p.due) || 0) });
  const collectionRow = (c) => ({
    id: c.id, invoiceNumber: c.invoiceNumber, payDueAmount: c.payDueAmount, dueAmountAfterPay: c.dueAmountAfterPay,
    payment_type: paymentTypeName(c.payment_type_id), payment_type_id: c.payment_type_id, paymentDate: c.paymentDate,
    user: c.user, notes: c.notes,
  });
  const invoiceRow = (inv) => ({ invoiceNumber: inv.invoiceNumber, type: inv.type || 'purchase', date: inv.date || inv.purchaseDate,
    totalAmount: inv.totalAmount, paidAmount: inv.paidAmount, dueAmount: inv.dueAmount });
  // A party's invoices: the seeded ones and the purchases bought on credit from it (purchases.js),
  // whose remaining amount a collection lowers in place.
  const invoicesOf = (partyId) => [
    ...seed().invoices.filter((i) => i.party_id === partyId),
    ...((db.purchases && db.purchases.rows) || []).filter((p) => p.party_id === partyId),
  ];
  const idParam = (v) => (/^\d+$/.test(String(v)) ? Number(v) : NaN);
  const userName = (req) => (req.user && req.user.name) || 'مدير المتجر';

  // ----- the paged list ------------------------------------------------------------------------------
  router.get('/v1/store/dues', ctx.requireAuth, (req, res) => {
    seed();
    const kind = req.query.type;
    if (kind !== undefined && kind !== 'Customer' && kind !== 'Supplier') {
      return ctx.fail(res, 422, 'نوع الطرف غير صالح', { errors: { type: ['Customer أو Supplier'] } });
    }
    const page = /^\d+$/.test(String(req.query.page || '1')) ? Math.max(1, Number(req.query.page || 1)) : 1;
    const search = typeof req.query.search === 'string' ? req.query.search.trim().toLowerCase() : '';
    let rows = parties().filter((p) => (kind === undefined ? true : kind === 'Supplier' ? isSupplier(p) : !isSupplier(p)));
    if (search) rows = rows.filter((p) => [p.name, p.phone].some((v) => typeof v === 'string' && v.toLowerCase().includes(search)));
    // Who owes most first.
    rows = [...rows].sort((a, b) => (Number(b.due) || 0) - (Number(a.due) || 0) || a.id - b.id);
    const lastPage = Math.max(1, Math.ceil(rows.length / PER_PAGE));
    const slice = rows.slice((page - 1) * PER_PAGE, page * PER_PAGE).map(partyRow);
    return ctx.ok(res, slice, { pagination: { current_page: page, last_page: lastPage, per_page: PER_PAGE, total: rows.length } });
  });

  // ----- one party ---------------------------------------------------------------------------------
  router.get('/v1/store/dues/:id(\\d+)', ctx.requireAuth, (req, res) => {
    const dues = seed();
    const party = findParty(idParam(req.params.id));
    if (!party) return ctx.fail(res, 404, 'الطرف غير موجود');
    const invoices = invoicesOf(party.id).filter((i) => i.dueAmount > 0).map(invoiceRow);
    const collections = dues.collections.filter((c) => c.party_id === party.id)
      .sort((a, b) => (a.paymentDate < b.paymentDate ? 1 : a.paymentDate > b.paymentDate ? -1 : b.id - a.id))
      .map(collectionRow);
    return ctx.ok(res, { party: partyRow(party), invoices, collections,
      payment_types: paymentTypes().map((p) => ({ id: p.id, name: p.name })) });
  });

  // ----- a new collection --------------------------------------------------------------------------
  router.post('/v1/store/dues/collect', ctx.requireAuth, (req, res) => {
    const dues = seed();
    const b = req.body || {};
    const errors = {};
    const party = Number.isInteger(b.party_id) ? findParty(b.party_id) : null;
    if (!party) errors.party_id = ['الطرف غير موجود'];
    if (!Number.isInteger(b.payment_type_id) || !paymentTypes().some((p) => p.id === b.payment_type_id)) errors.payment_type_id = ['طريقة الدفع غير صالحة'];
    if (!isDate(b.paymentDate)) errors.paymentDate = ['تاريخ غير صالح'];
    if (!Array.isArray(b.invoices) || b.invoices.length === 0) errors.invoices = ['اختر فاتورة واحدة على الأقل'];
    if (Object.keys(errors).length) return ctx.fail(res, 422, Object.values(errors)[0][0], { errors });

    // Every line is checked before anything is written: a refused collection changes nothing.
    const lines = [];
    for (const line of b.invoices) {
      const inv = line && typeof line === 'object'
        ? invoicesOf(party.id).find((i) => i.dueAmount > 0 && key(i.invoiceNumber) === key(line.invoiceNumber))
        : null;
      if (!inv) return ctx.fail(res, 422, 'فاتورة غير موجودة أو مسددة', { errors: { invoices: ['فاتورة غير موجودة أو مسددة'] } });
      if (typeof line.amount !== 'number' || !Number.isFinite(line.amount) || line.amount <= 0) {
        return ctx.fail(res, 422, 'مبلغ التحصيل غير صالح', { errors: { amount: ['مبلغ التحصيل غير صالح'] } });
      }
      if (line.note !== undefined && line.note !== null && typeof line.note !== 'string') {
        return ctx.fail(res, 422, 'ملاحظة غير صالحة', { errors: { note: ['ملاحظة غير صالحة'] } });
      }
      if (lines.some((l) => l.inv === inv)) return ctx.fail(res, 422, 'الفاتورة مكررة', { errors: { invoices: ['الفاتورة مكررة'] } });
      if (round2(line.amount) > inv.dueAmount) {
        return res.status(200).json({ status: false, message: `المبلغ أكبر من المتبقي على الفاتورة ${inv.invoiceNumber}` });
      }
      lines.push({ inv, amount: cents(line.amount), note: typeof line.note === 'string' ? norm.text(line.note.trim()) : '' });
    }
    const made = [];
    for (const { inv, amount, note } of lines) {
      inv.dueAmount = round2(inv.dueAmount - amount);
      inv.paidAmount = round2(inv.paidAmount + amount);
      party.due = round2((Number(party.due) || 0) - amount);
      const c = { id: dues.nextCollectionId++, party_id: party.id, invoiceNumber: inv.invoiceNumber, payDueAmount: amount,
        dueAmountAfterPay: inv.dueAmount, payment_type_id: b.payment_type_id, paymentDate: b.paymentDate,
        user: userName(req), notes: note };
      dues.collections.push(c);
      made.push(collectionRow(c));
    }
    return ctx.ok(res, { party: partyRow(party), collections: made }, { message: 'تم تسجيل التحصيل' });
  });

  // ----- changing a collection ----------------------------------------------------------------------
  router.put('/v1/store/dues/collect/:id', ctx.requireAuth, (req, res) => {
    const dues = seed();
    const c = dues.collections.find((x) => x.id === idParam(req.params.id));
    if (!c) return ctx.fail(res, 404, 'التحصيل غير موجود');
    const b = req.body || {};
    const errors = {};
    if (!isNumberText(b.payDueAmount) || Number(b.payDueAmount) <= 0) errors.payDueAmount = ['المبلغ غير صالح'];
    const typeId = idParam(b.payment_type_id);
    if (!paymentTypes().some((p) => p.id === typeId)) errors.payment_type_id = ['طريقة الدفع غير صالحة'];
    if (b.paymentDate !== null && b.paymentDate !== undefined && !isDate(b.paymentDate)) errors.paymentDate = ['تاريخ غير صالح'];
    if (b.notes !== undefined && b.notes !== null && typeof b.notes !== 'string') errors.notes = ['قيمة غير صالحة'];
    if (Object.keys(errors).length) return ctx.fail(res, 422, Object.values(errors)[0][0], { errors });

    const checked = round2(Number(b.payDueAmount));
    const party = findParty(c.party_id);
    const inv = key(c.invoiceNumber)
      ? invoicesOf(c.party_id).find((i) => key(i.invoiceNumber) === key(c.invoiceNumber))
      : null;
    if (inv && round2(checked - c.payDueAmount) > inv.dueAmount) {
      return res.status(200).json({ status: false, message: `المبلغ أكبر من المتبقي على الفاتورة ${inv.invoiceNumber}` });
    }
    const amount = cents(Number(b.payDueAmount));
    const delta = round2(amount - c.payDueAmount);
    if (inv) {
      inv.dueAmount = round2(inv.dueAmount - delta);
      inv.paidAmount = round2(inv.paidAmount + delta);
    }
    if (party) party.due = round2((Number(party.due) || 0) - delta);
    c.payDueAmount = amount;
    c.dueAmountAfterPay = round2(c.dueAmountAfterPay - delta);
    c.payment_type_id = typeId;
    if (b.paymentDate) c.paymentDate = b.paymentDate;
    c.notes = typeof b.notes === 'string' ? norm.text(b.notes) : c.notes;
    return ctx.ok(res, collectionRow(c), { message: 'تم تعديل التحصيل' });
  });

  // The statement module builds a party's statement from the same records.
  ctx.dueRecords = (partyId) => {
    const dues = seed();
    return {
      invoices: invoicesOf(partyId).map(invoiceRow),
      collections: dues.collections.filter((c) => c.party_id === partyId).map(collectionRow),
    };
  };
};
