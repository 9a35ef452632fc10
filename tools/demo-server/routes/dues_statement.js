'use strict';
// Party account statements for printing: balance, invoices with their collections, and the
// collections not tied to an invoice. Parties of the dues records (dues.js) are read from there;
// the fixed statements below answer for the rest.

module.exports = (router, ctx) => {
  const p2 = (x) => String(x).padStart(2, '0');
  const day = (n) => {
    const d = new Date(Date.now() - n * 86400000);
    return `${d.getFullYear()}-${p2(d.getMonth() + 1)}-${p2(d.getDate())}`;
  };
  const statements = {
    100: {
      party: { id: 100, name: 'أحمد الساعدي', phone: '07701234567', type: 'Retailer', due: 85000 },
      invoices: [
        { invoiceNumber: 'INV-00120', date: day(20), total: 150000, paid: 100000, due: 50000 },
        { invoiceNumber: 'inv-00131', date: day(6), total: 60000, paid: 25000, due: 35000 },
        { invoiceNumber: 'INV-00140', date: day(2), total: 12000, paid: 12000, due: 0 },
      ],
      collections: [
        { invoiceNumber: 'INV 00120', amount: 60000, remaining: 90000, payment_type: 'نقد', date: `${day(15)} 10:20:00`, user: 'مدير المتجر', notes: '' },
        { invoiceNumber: 'INV-00120', amount: 40000, remaining: 50000, payment_type: 'بطاقة', date: `${day(0)} 09:05:00`, user: 'مدير المتجر', notes: 'دفعة ثانية' },
        { invoiceNumber: 'INV-00131', amount: 25000, remaining: 35000, payment_type: 'نقد', date: `${day(1)} 16:40:00`, user: 'كاشير 1', notes: null },
        { invoiceNumber: null, amount: 10000, remaining: 85000, payment_type: 'نقد', date: `${day(0)} 11:30:00`, user: 'مدير المتجر', notes: 'دفعة على الحساب' },
      ],
    },
    200: {
      party: { id: 200, name: 'شركة الرافدين للتجهيز', phone: '07809876543', type: 'Supplier', due: 0 },
      invoices: [],
      collections: [],
    },
  };

  // A party of the dues records: its statement follows every collection recorded or changed.
  const fromDues = (id) => {
    const party = (ctx.db.parties || []).find((p) => p.id === id);
    if (!party || !ctx.dueRecords) return null;
    const { invoices, collections } = ctx.dueRecords(id);
    return {
      party: { id: party.id, name: party.name, phone: party.phone, type: party.type, due: Number(party.due) || 0 },
      invoices: invoices.map((i) => ({ invoiceNumber: i.invoiceNumber, date: i.date, total: i.totalAmount, paid: i.paidAmount, due: i.dueAmount })),
      collections: collections.map((c) => ({ invoiceNumber: c.invoiceNumber, amount: c.payDueAmount, remaining: c.dueAmountAfterPay,
        payment_type: c.payment_type, date: c.paymentDate, user: c.user, notes: c.notes })),
    };
  };

  router.get('/v1/store/dues/print-statement/:id', ctx.requireAuth, (req, res) => {
    const id = /^\d+$/.test(req.params.id) ? Number(req.params.id) : NaN;
    const s = fromDues(id) || statements[id];
    if (!s) return ctx.fail(res, 404, 'الطرف غير موجود');
    const now = new Date();
    const stamp = `${day(0)} ${p2(now.getHours())}:${p2(now.getMinutes())}:${p2(now.getSeconds())}`;
    ctx.ok(res, { now: stamp, printed_by: req.user && req.user.name ? req.user.name : 'مدير المتجر', ...s });
  });
};
