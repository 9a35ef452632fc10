'use strict';
// The saved counter sales as a paged list, newest first, with search, payment type and day filters.

const PER_PAGE = 10;

// A fortnight of earlier sales, so the list has pages to scroll.
function seedHistory(pos) {
  if (!pos || pos.historySeeded) return;
  pos.historySeeded = true;
  const names = ['', 'أحمد الساعدي', 'زينب علي', '', 'حسين كريم', 'نور الهدى', 'مصطفى جاسم', '', 'سارة محمود', 'عباس فاضل'];
  const payments = ['نقد', 'بطاقة', 'نقد', 'آجل'];
  const p2 = (x) => String(x).padStart(2, '0');
  const day = (n) => {
    const d = new Date(Date.now() - n * 86400000);
    return `${d.getFullYear()}-${p2(d.getMonth() + 1)}-${p2(d.getDate())}`;
  };
  const older = [];
  for (let i = 0; i < 24; i++) {
    const product = pos.products[i % pos.products.length];
    const qty = (i % 3) + 1;
    const price = Number(product.productSalePrice) || 1000;
    const total = qty * price;
    const paymentType = payments[i % payments.length];
    const due = paymentType === 'آجل' ? Math.round(total / 2) : 0;
    older.push({
      id: 500 + i,
      invoiceNumber: `INV-${String(1000 + i).padStart(5, '0')}`,
      saleDate: day(15 - Math.floor(i / 2)),
      party_id: null,
      customer_name: names[i % names.length] || null,
      customer_phone: null,
      payment_type: paymentType,
      subtotal: total,
      vat_amount: 0,
      discountAmount: 0,
      shipping_charge: null,
      totalAmount: total,
      paidAmount: total - due,
      dueAmount: due,
      change_amount: 0,
      note: null,
      shipping_company: null,
      driver: null,
      items: [{ name: product.productName, code: product.productCode, qty, price, total, batch_no: null, warehouse: null, expire_date: null }],
      created_by: 7,
    });
  }
  pos.sales.unshift(...older);
}

module.exports = (router, ctx) => {
  seedHistory(ctx.db.pos);
  router.get('/v1/store/pos/sales', ctx.requireAuth, (req, res) => {
    const pos = ctx.db.pos;
    if (!pos) return ctx.fail(res, 500, 'المبيعات غير متاحة');
    const q = req.query;
    const page = /^\d+$/.test(String(q.page || '1')) ? Math.max(1, Number(q.page || 1)) : 1;
    const search = typeof q.search === 'string' ? q.search.trim() : '';
    const payment = typeof q.payment_type === 'string' ? q.payment_type : '';
    const from = typeof q.date_from === 'string' ? q.date_from : '';
    const to = typeof q.date_to === 'string' ? q.date_to : '';
    const rows = pos.sales
      .filter((s) => !search || String(s.invoiceNumber).includes(search) || String(s.customer_name || '').includes(search))
      .filter((s) => !payment || s.payment_type === payment)
      .filter((s) => !from || String(s.saleDate) >= from)
      .filter((s) => !to || String(s.saleDate) <= to)
      .slice()
      .reverse();
    const last = Math.max(1, Math.ceil(rows.length / PER_PAGE));
    const slice = rows.slice((page - 1) * PER_PAGE, page * PER_PAGE).map((s) => ({
      id: s.id,
      invoiceNumber: s.invoiceNumber,
      saleDate: s.saleDate,
      customer_name: s.customer_name,
      payment_type: s.payment_type,
      totalAmount: s.totalAmount,
      paidAmount: s.paidAmount,
      dueAmount: s.dueAmount,
    }));
    ctx.ok(res, slice, { pagination: { current_page: page, last_page: last, per_page: PER_PAGE, total: rows.length } });
  });
};
