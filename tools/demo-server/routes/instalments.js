'use strict';
// Sales on instalments: the entry's configuration, saving an invoice with its schedule, the paged
// invoice list with its filters, one invoice, one instalment and its payments, the dashboard and
// the statistics of a period. Uses the customers, products, payment types and VAT rates of the
// counter sale (seeded by pos.js, which loads after this module, so they are read per request).

const PER_PAGE = 10;

const { num, textOrNull: text, round2, p2, day, isDay } = require('../values');
const normaliser = require('../normalise');

const int = (v) => {
  if (typeof v === 'number' && Number.isInteger(v)) return v;
  if (typeof v === 'string' && /^\d+$/.test(v.trim())) return Number(v.trim());
  return null;
};
const addDays = (d, n) => new Date(d.getFullYear(), d.getMonth(), d.getDate() + n);
const today = () => day(new Date());
const stamp = (d) => `${day(d)} ${p2(d.getHours())}:${p2(d.getMinutes())}`;
const diffDays = (a, b) => Math.round((new Date(`${a}T00:00:00`) - new Date(`${b}T00:00:00`)) / 86400000);

module.exports = (router, ctx) => {
  const norm = normaliser(ctx);
  // A save or payment the server will not take is answered 200 with `status: false` and its
  // reason, which the screens show; an unknown record stays a 404.
  const refuse = (res, httpStatus, message, extra) =>
    httpStatus === 422 ? res.status(200).json({ status: false, message, ...(extra || {}) }) : ctx.fail(res, httpStatus, message, extra);
  const store = () => {
    if (ctx.db.instalments) return ctx.db.instalments;
    const s = (ctx.db.instalments = { invoices: [], installments: [], payments: [], nextId: 1, nextInvoice: 1, nextInst: 1, nextPay: 1 });
    seed(s);
    return s;
  };
  const pos = () => ctx.db.pos;
  const invoiceNo = (n) => `INS-${String(n).padStart(5, '0')}`;

  const refreshInvoice = (s, inv) => {
    const rows = s.installments.filter((i) => i.invoice_id === inv.id);
    const paidOnPlan = round2(rows.reduce((a, i) => a + i.paid_amount, 0));
    inv.paidAmount = round2(inv.receive + paidOnPlan);
    inv.dueAmount = round2(Math.max(0, inv.totalAmount - inv.paidAmount));
  };

  // Saves an invoice as the server would; { fail: [status, message, extra] } when it is refused.
  const createInvoice = (s, b, when) => {
    const p = pos();
    const items = Array.isArray(b.items) ? b.items : [];
    if (items.length === 0) return { fail: [422, 'يجب إضافة منتج واحد على الأقل', { errors: { items: ['السلة فارغة'] } }] };
    const payment = p.paymentTypes.find((t) => t.id === int(b.payment_type_id));
    if (!payment) return { fail: [422, 'طريقة الدفع غير صالحة', { errors: { payment_type_id: ['مطلوب'] } }] };
    let customer = null;
    if (b.party_id != null) {
      customer = p.customers.find((c) => c.id === int(b.party_id));
      if (!customer) return { fail: [422, 'الزبون غير موجود', { errors: { party_id: ['غير موجود'] } }] };
    } else if (!text(b.customer_name)) {
      return { fail: [422, 'اسم الزبون مطلوب', { errors: { customer_name: ['مطلوب'] } }] };
    }
    const lines = [];
    for (const it of items) {
      const product = p.products.find((x) => x.id === int(it.product_id));
      if (!product) return { fail: [422, 'منتج غير موجود في الفاتورة'] };
      const qty = num(it.qty);
      if (!(qty > 0)) return { fail: [422, 'الكمية يجب أن تكون أكبر من صفر'] };
      lines.push({ product, qty, price: num(it.price) });
    }
    let subtotal = round2(lines.reduce((a, l) => a + l.qty * l.price, 0));
    const vat = b.vat_id == null ? null : p.vats.find((v) => v.id === int(b.vat_id)) || null;
    let vatAmount = vat ? round2((subtotal * num(vat.rate)) / 100) : 0;
    const typed = num(b.discountAmount);
    let discount = typed <= 0 ? 0 : b.discount_type === 'percent' ? round2(((subtotal + vatAmount) * typed) / 100) : typed;
    let shipping = num(b.shipping_charge);
    let total = round2(Math.max(0, subtotal + vatAmount - discount + shipping));
    let receive = Math.max(0, num(b.receive_amount));
    const financed = round2(Math.max(0, total - receive));
    const plan = Array.isArray(b.installments) ? b.installments : [];
    if (financed > 0) {
      if (plan.length === 0) return { fail: [422, 'جدول الأقساط مطلوب', { errors: { installments: ['مطلوب'] } }] };
      for (const row of plan) {
        if (!isDay(row && row.due_date) || !(num(row.amount) >= 0)) {
          return { fail: [422, 'صف قسط غير صالح', { errors: { installments: ['due_date و amount مطلوبة'] } }] };
        }
      }
      const sum = round2(plan.reduce((a, r) => a + num(r.amount), 0));
      // Within a cent: the client works the total out with the full numbers and rounds once, as
      // the server rounds its own figures its own way.
      if (Math.abs(sum - financed) > 0.0101) {
        return { fail: [422, 'مجموع الأقساط لا يساوي المبلغ المتبقي', { errors: { installments: [`${sum} != ${financed}`] } }] };
      }
    }
    let lineTotals = lines.map((l) => round2(l.qty * l.price));
    let amounts = plan.map((row) => round2(num(row.amount)));
    if (norm.on()) {
      // Checked against the figures above, stored as this server works them out: its own cents,
      // with the last instalment that can taking up what the schedule then lacks or exceeds.
      for (const l of lines) l.price = norm.money(l.price);
      ({ subtotal, vat: vatAmount, discount, shipping, total, lineTotals } = norm.invoiceTotals({
        lines, rate: vat ? num(vat.rate) : 0, discount: typed, percent: b.discount_type === 'percent', shipping, floorAtZero: true }));
      receive = norm.money(receive);
      amounts = amounts.map(norm.money);
      const gap = norm.money(Math.max(0, total - receive) - amounts.reduce((a, x) => a + x, 0));
      const last = amounts.map((x) => x + gap >= 0).lastIndexOf(true);
      if (gap !== 0 && last >= 0) amounts[last] = norm.money(amounts[last] + gap);
    }
    const id = s.nextId++;
    const number = text(b.invoiceNumber) && b.invoiceNumber !== '-' ? norm.text(b.invoiceNumber.trim()) : invoiceNo(s.nextInvoice);
    s.nextInvoice++;
    const saleDate = typeof b.saleDate === 'string' && isDay(b.saleDate.slice(0, 10)) ? b.saleDate.slice(0, 10) : day(when);
    const inv = {
      id,
      invoiceNumber: number,
      saleDate,
      party_id: customer ? customer.id : null,
      customer_name: customer ? customer.name : norm.text(text(b.customer_name)),
      customer_phone: customer ? customer.phone || null : norm.phone(text(b.customer_phone)),
      payment_type_id: payment.id,
      payment_type: payment.name,
      subtotal,
      vat_amount: vatAmount,
      discountAmount: discount,
      shipping_charge: shipping,
      totalAmount: total,
      receive: Math.min(receive, total),
      paidAmount: 0,
      dueAmount: 0,
      note: norm.text(text(b.note)),
      items: lines.map((l, i) => ({
        name: l.product.productName,
        code: l.product.productCode,
        price: l.price,
        qty: l.qty,
        total: lineTotals[i],
      })),
    };
    s.invoices.push(inv);
    if (financed > 0) {
      for (const [i, row] of plan.entries()) {
        const amount = amounts[i];
        s.installments.push({ id: s.nextInst++, invoice_id: id, due_date: row.due_date, amount, paid_amount: 0,
          remaining: amount, is_paid: amount > 0 ? 0 : 1 });
      }
    }
    refreshInvoice(s, inv);
    return { record: inv };
  };

  const pay = (s, inst, amount, note, when) => {
    inst.paid_amount = round2(inst.paid_amount + amount);
    inst.remaining = round2(Math.max(0, inst.amount - inst.paid_amount));
    inst.is_paid = inst.remaining <= 0 ? 1 : 0;
    s.payments.push({ id: s.nextPay++, installment_id: inst.id, amount: amount.toFixed(2), paid_at: stamp(when),
      paid_day: day(when), note: note || null });
    refreshInvoice(s, s.invoices.find((i) => i.id === inst.invoice_id));
  };

  // A few invoices bought months ago, some instalments paid, some late, some coming.
  function seed(s) {
    const p = pos();
    if (!p) return;
    const now = new Date();
    const plans = [
      { customer: 0, products: [[0, 1], [3, 2]], receive: 100, count: 6, start: -95, note: 'تقسيط على ستة أشهر' },
      { customer: 1, products: [[5, 1]], receive: 0, count: 4, start: -40, note: null },
      { customer: 2, products: [[8, 3]], receive: 50, count: 3, start: -10, note: null },
      { customer: null, walkIn: 'سلمان عبد الرزاق', phone: '07705550101', products: [[2, 2]], receive: 20, count: 5, start: 0, note: 'زبون نقدي' },
      { customer: 3, products: [[10, 1], [1, 1]], receive: 0, count: 12, start: 3, note: null },
      { customer: 4, products: [[6, 2]], receive: 0, count: 2, start: -200, note: 'مسددة بالكامل' },
    ];
    // Oldest sale first, so the list (newest first) reads by date.
    const ordered = plans.map((plan, k) => ({ plan, k })).sort((a, b) => a.plan.start - b.plan.start);
    for (const { plan, k } of ordered) {
      const sold = addDays(now, plan.start - 30);
      const items = plan.products.map(([i, qty]) => {
        const prod = p.products[i % p.products.length];
        return { product_id: prod.id, stock_id: prod.stock_id, qty, price: num(prod.productSalePrice) };
      });
      const subtotal = items.reduce((a, it) => a + it.qty * it.price, 0);
      const financed = round2(Math.max(0, subtotal - plan.receive));
      const share = round2(financed / plan.count);
      const rows = [];
      const first = addDays(now, plan.start);
      for (let i = 0; i < plan.count; i++) {
        const d = new Date(first.getFullYear(), first.getMonth() + i, 1);
        const last = new Date(d.getFullYear(), d.getMonth() + 1, 0).getDate();
        rows.push({ due_date: day(new Date(d.getFullYear(), d.getMonth(), Math.min(first.getDate(), last))), amount: share });
      }
      rows[rows.length - 1].amount = round2(share + round2(financed - share * plan.count));
      const r = createInvoice(s, {
        invoiceNumber: invoiceNo(s.nextInvoice),
        party_id: plan.customer == null ? null : p.customers[plan.customer % p.customers.length].id,
        customer_name: plan.walkIn || null,
        customer_phone: plan.phone || null,
        receive_amount: plan.receive,
        payment_type_id: p.paymentTypes[0].id,
        discountAmount: 0,
        discount_type: 'flat',
        shipping_charge: 0,
        saleDate: day(sold),
        note: plan.note,
        items,
        installments: rows,
      }, sold);
      if (!r.record) continue;
      const todayText = day(now);
      for (const inst of s.installments.filter((x) => x.invoice_id === r.record.id)) {
        const late = diffDays(todayText, inst.due_date);
        if (k === 5 || late > 45) pay(s, inst, inst.amount, null, new Date(new Date(`${inst.due_date}T10:30:00`).getTime() + 86400000));
        else if (late > 20 && k === 1) pay(s, inst, round2(inst.amount / 2), 'دفعة جزئية', new Date(new Date(`${inst.due_date}T12:00:00`).getTime() + 2 * 86400000));
      }
    }
  }

  const instalmentView = (s, inst) => {
    const inv = s.invoices.find((i) => i.id === inst.invoice_id) || {};
    return { inst, inv };
  };

  router.get('/v1/store/installments/config', ctx.requireAuth, (req, res) => {
    const s = store();
    const p = pos();
    ctx.ok(res, {
      invoice_no: invoiceNo(s.nextInvoice),
      customers: p.customers.map(({ id, name, phone }) => ({ id, name, phone })),
      payment_types: p.paymentTypes,
      vats: p.vats,
      products: p.products,
    });
  });

  router.post('/v1/store/installments/invoices', ctx.requireAuth, (req, res) => {
    const s = store();
    const r = createInvoice(s, req.body && typeof req.body === 'object' ? req.body : {}, new Date());
    if (r.fail) return refuse(res, ...r.fail);
    return ctx.ok(res, { id: r.record.id, invoiceNumber: r.record.invoiceNumber }, { message: 'تم إنشاء فاتورة التقسيط' });
  });

  const listRow = (inv) => ({
    id: inv.id,
    invoiceNumber: inv.invoiceNumber,
    saleDate: inv.saleDate,
    customer_name: inv.customer_name,
    payment_type: inv.payment_type,
    totalAmount: inv.totalAmount,
    paidAmount: inv.paidAmount,
    dueAmount: inv.dueAmount,
  });

  router.get('/v1/store/installments/invoices', ctx.requireAuth, (req, res) => {
    const s = store();
    const q = req.query;
    const page = /^\d+$/.test(String(q.page || '1')) ? Math.max(1, Number(q.page || 1)) : 1;
    const search = typeof q.search === 'string' ? q.search.trim() : '';
    const paymentName = typeof q.payment_type === 'string' ? q.payment_type.trim() : '';
    const from = isDay(q.date_from) ? q.date_from : '';
    const to = isDay(q.date_to) ? q.date_to : '';
    const rows = s.invoices
      .filter((i) => !search || String(i.invoiceNumber).includes(search) || String(i.customer_name || '').includes(search))
      .filter((i) => !paymentName || String(i.payment_type || '').includes(paymentName))
      .filter((i) => !from || i.saleDate >= from)
      .filter((i) => !to || i.saleDate <= to)
      .slice()
      .reverse();
    const last = Math.max(1, Math.ceil(rows.length / PER_PAGE));
    const slice = rows.slice((page - 1) * PER_PAGE, page * PER_PAGE).map(listRow);
    ctx.ok(res, slice, { pagination: { current_page: page, last_page: last, per_page: PER_PAGE, total: rows.length } });
  });

  router.get('/v1/store/installments/invoices/:id', ctx.requireAuth, (req, res) => {
    const s = store();
    const inv = /^\d+$/.test(req.params.id) ? s.invoices.find((i) => i.id === Number(req.params.id)) : null;
    if (!inv) return ctx.fail(res, 404, 'الفاتورة غير موجودة');
    const { receive: _r, ...record } = inv;
    ctx.ok(res, {
      ...record,
      installments: s.installments
        .filter((i) => i.invoice_id === inv.id)
        .map(({ id, due_date, amount, paid_amount, remaining, is_paid }) => ({ id, due_date, amount, paid_amount, remaining, is_paid })),
    });
  });

  router.get('/v1/store/installments/dashboard', ctx.requireAuth, (req, res) => {
    const s = store();
    const t = today();
    const weekEnd = day(addDays(new Date(), 7));
    const monthPrefix = t.slice(0, 7);
    const open = s.installments.filter((i) => !i.is_paid);
    const row = (inst) => {
      const inv = s.invoices.find((x) => x.id === inst.invoice_id) || {};
      return { id: inst.id, invoice: inv.invoiceNumber, customer: inv.customer_name, due_date: inst.due_date,
        remaining: inst.remaining, amount: inst.amount };
    };
    const paidToday = s.payments.filter((p) => p.paid_day === t).reduce((a, p) => a + num(p.amount), 0);
    const byDate = (a, b) => (a.due_date < b.due_date ? -1 : a.due_date > b.due_date ? 1 : a.id - b.id);
    ctx.ok(res, {
      kpi: {
        total_remaining: round2(open.reduce((a, i) => a + i.remaining, 0)),
        paid_today: round2(paidToday),
        overdue_count: open.filter((i) => i.due_date < t).length,
        due_today_count: open.filter((i) => i.due_date === t).length,
        due_this_week_count: open.filter((i) => i.due_date >= t && i.due_date <= weekEnd).length,
        due_this_month_count: open.filter((i) => i.due_date.startsWith(monthPrefix)).length,
      },
      due_today: open.filter((i) => i.due_date === t).sort(byDate).map(row),
      overdue: open.filter((i) => i.due_date < t).sort(byDate).map(row),
      upcoming_week: open.filter((i) => i.due_date > t && i.due_date <= weekEnd).sort(byDate).map(row),
      recent_payments: s.payments.slice(-10).reverse().map((p) => {
        const inst = s.installments.find((i) => i.id === p.installment_id) || {};
        const inv = s.invoices.find((x) => x.id === inst.invoice_id) || {};
        return { invoice: inv.invoiceNumber, customer: inv.customer_name, amount: num(p.amount), paid_at: p.paid_at, note: p.note };
      }),
    });
  });

  router.get('/v1/store/installments/stats', ctx.requireAuth, (req, res) => {
    const s = store();
    const q = req.query;
    const t = today();
    const to = isDay(q.date_to) ? q.date_to : t;
    const from = isDay(q.date_from) ? q.date_from : day(addDays(new Date(`${to}T00:00:00`), -30));
    const groupBy = q.group_by === 'month' ? 'month' : 'day';
    const key = (d) => (groupBy === 'month' ? d.slice(0, 7) : d);
    const inRange = s.installments.filter((i) => i.due_date >= from && i.due_date <= to);
    const rangeAmount = round2(inRange.reduce((a, i) => a + i.amount, 0));
    const rangePaid = round2(inRange.reduce((a, i) => a + i.paid_amount, 0));
    const rangeRemaining = round2(inRange.reduce((a, i) => a + i.remaining, 0));
    const open = s.installments.filter((i) => !i.is_paid);
    const overdue = open.filter((i) => i.due_date < t);
    const dueVsPaid = new Map();
    for (const i of inRange) {
      const k = key(i.due_date);
      const e = dueVsPaid.get(k) || { label: k, due: 0, paid: 0 };
      e.due = round2(e.due + i.amount);
      e.paid = round2(e.paid + i.paid_amount);
      dueVsPaid.set(k, e);
    }
    const payments = new Map();
    for (const p of s.payments.filter((x) => x.paid_day >= from && x.paid_day <= to)) {
      const k = key(p.paid_day);
      const e = payments.get(k) || { label: k, paid: 0 };
      e.paid = round2(e.paid + num(p.amount));
      payments.set(k, e);
    }
    const bucket = (lo, hi) => {
      const rows = overdue.filter((i) => {
        const late = diffDays(t, i.due_date);
        return late >= lo && (hi == null || late <= hi);
      });
      return { count: rows.length, amount: round2(rows.reduce((a, i) => a + i.remaining, 0)) };
    };
    const owed = new Map();
    for (const i of inRange.filter((x) => x.remaining > 0)) {
      const inv = s.invoices.find((x) => x.id === i.invoice_id) || {};
      const name = inv.customer_name || '-';
      owed.set(name, round2((owed.get(name) || 0) + i.remaining));
    }
    const sorted = (m) => [...m.values()].sort((a, b) => (a.label < b.label ? -1 : 1));
    ctx.ok(res, {
      filters: { date_from: from, date_to: to, group_by: groupBy },
      kpi: {
        range_amount: rangeAmount,
        range_paid: rangePaid,
        range_remaining: rangeRemaining,
        collection_rate: rangeAmount > 0 ? round2((rangePaid / rangeAmount) * 100) : 0,
        overdue_count: overdue.length,
        due_today_count: open.filter((i) => i.due_date === t).length,
      },
      series: { due_vs_paid: sorted(dueVsPaid), payments: sorted(payments) },
      aging: { '0_7': bucket(1, 7), '8_30': bucket(8, 30), '31_60': bucket(31, 60), '60_plus': bucket(61, null) },
      top_customers: [...owed.entries()].map(([customer, remaining]) => ({ customer, remaining }))
        .sort((a, b) => b.remaining - a.remaining).slice(0, 10),
    });
  });

  router.post('/v1/store/installments/pay', ctx.requireAuth, (req, res) => {
    const s = store();
    const b = req.body && typeof req.body === 'object' ? req.body : {};
    const inst = s.installments.find((i) => i.id === int(b.id));
    if (!inst) return ctx.fail(res, 404, 'القسط غير موجود');
    const amount = num(b.amount);
    if (!(amount > 0)) return refuse(res, 422, 'المبلغ يجب أن يكون أكبر من صفر', { errors: { amount: ['أكبر من صفر'] } });
    if (inst.is_paid) return refuse(res, 422, 'القسط مدفوع بالكامل');
    if (round2(amount) > inst.remaining) return refuse(res, 422, 'المبلغ أكبر من المتبقي على القسط', { errors: { amount: [`الحد ${inst.remaining}`] } });
    pay(s, inst, norm.on() ? norm.money(amount) : round2(amount), norm.text(text(b.note)), new Date());
    ctx.ok(res, { id: inst.id, paid_amount: inst.paid_amount, remaining: inst.remaining, is_paid: inst.is_paid },
      { message: 'تم تسجيل الدفعة' });
  });

  router.get('/v1/store/installments/:id(\\d+)', ctx.requireAuth, (req, res) => {
    const s = store();
    const inst = s.installments.find((i) => i.id === Number(req.params.id));
    if (!inst) return ctx.fail(res, 404, 'القسط غير موجود');
    const { inv } = instalmentView(s, inst);
    ctx.ok(res, {
      id: inst.id,
      invoice: inv.invoiceNumber,
      saleDate: inv.saleDate,
      customer: inv.customer_name,
      customer_phone: inv.customer_phone,
      due_date: inst.due_date,
      amount: inst.amount,
      paid_amount: inst.paid_amount,
      remaining: inst.remaining,
      is_paid: inst.is_paid,
      sale_summary: { totalAmount: inv.totalAmount, paidAmount: inv.paidAmount, dueAmount: inv.dueAmount },
      invoice_note: inv.note || '',
      payments: s.payments.filter((p) => p.installment_id === inst.id)
        .map(({ amount, paid_at, note }) => ({ amount, paid_at, note })),
    });
  });
};
