'use strict';
// The six read-only reports, computed from the stored sales, purchases, expenses, incomes and
// parties, plus the printable pages their print actions point to. Rows and totals are the
// server's: the client only formats them.

const crypto = require('crypto');

const round2 = (v) => Math.round((v + Number.EPSILON) * 100) / 100;
const num = (v) => (typeof v === 'number' && Number.isFinite(v) ? v : Number.isFinite(Number(v)) ? Number(v) : 0);
const isDay = (s) => typeof s === 'string' && /^\d{4}-\d{2}-\d{2}$/.test(s);
const esc = (s) =>
  String(s == null ? '' : s).replace(/[&<>"']/g, (c) => ({ '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;', "'": '&#39;' }[c]));

module.exports = (router, ctx) => {
  const db = ctx.db;
  // Print pages are opened by an embedded browser that carries no sign-in: each address is
  // signed with a key of this process instead.
  const printKey = crypto.randomBytes(32);
  const sign = (kind, id) => crypto.createHmac('sha256', printKey).update(`${kind}:${id}`).digest('hex');
  const printUrl = (kind, id) => `${ctx.baseUrl}/api/v1/print/${kind}/${id}?sig=${sign(kind, id)}`;

  // The filter every report applies: a search text over some fields and a day range (inclusive).
  const filterOf = (q) => ({
    search: typeof q.search === 'string' ? q.search.trim().toLowerCase() : '',
    from: isDay(q.from_date) ? q.from_date : null,
    to: isDay(q.to_date) ? q.to_date : null,
  });
  const matches = (f, day, texts) => {
    const d = String(day || '').slice(0, 10);
    if (f.from && d < f.from) return false;
    if (f.to && d > f.to) return false;
    if (!f.search) return true;
    return texts.some((t) => t != null && String(t).toLowerCase().includes(f.search));
  };
  const sum = (rows, pick) => round2(rows.reduce((s, r) => s + num(pick(r)), 0));
  const byDateDesc = (key) => (a, b) => String(b[key]).localeCompare(String(a[key])) || b.id - a.id;
  const sales = () => ((db.pos && db.pos.sales) || []).slice().sort(byDateDesc('saleDate'));
  const purchases = () => ((db.purchases && db.purchases.rows) || []).slice().sort(byDateDesc('purchaseDate'));
  const nameOf = (list, id, key = 'name') => ((list || []).find((x) => x.id === id) || {})[key] || null;

  // --- sales -----------------------------------------------------------------------------------------
  router.get('/v1/store/sale-reports', ctx.requireAuth, (req, res) => {
    const f = filterOf(req.query);
    const rows = sales()
      .filter((s) => matches(f, s.saleDate, [s.invoiceNumber, s.customer_name, s.customer_phone, s.payment_type]))
      .map((s) => ({
        id: s.id,
        invoiceNumber: s.invoiceNumber,
        party_name: s.customer_name,
        party_phone: s.customer_phone,
        date: s.saleDate,
        totalAmount: s.totalAmount,
        paidAmount: s.paidAmount,
        dueAmount: s.dueAmount,
      }));
    ctx.ok(res, rows, { total_sale: sum(rows, (r) => r.totalAmount) });
  });

  router.get('/v1/store/sale-reports/:id/print', ctx.requireAuth, (req, res) => {
    const sale = /^\d+$/.test(req.params.id) && sales().find((s) => s.id === Number(req.params.id));
    if (!sale) return ctx.fail(res, 404, 'الفاتورة غير موجودة');
    res.json({ status: true, message: '', url: printUrl('sale', sale.id) });
  });

  // --- purchases -------------------------------------------------------------------------------------
  router.get('/v1/store/purchase-reports', ctx.requireAuth, (req, res) => {
    const f = filterOf(req.query);
    const rows = purchases()
      .filter((p) => matches(f, p.purchaseDate, [p.invoiceNumber, p.supplier_name]))
      .map((p) => ({
        id: p.id,
        invoiceNumber: p.invoiceNumber,
        party_name: p.supplier_name,
        date: p.purchaseDate,
        totalAmount: p.totalAmount,
        paidAmount: p.paidAmount,
        dueAmount: p.dueAmount,
      }));
    ctx.ok(res, rows);
  });

  router.get('/v1/store/purchase-reports/:id/print', ctx.requireAuth, (req, res) => {
    const p = /^\d+$/.test(req.params.id) && purchases().find((x) => x.id === Number(req.params.id));
    if (!p) return ctx.fail(res, 404, 'الفاتورة غير موجودة');
    res.json({ status: true, message: '', url: printUrl('purchase', p.id) });
  });

  // --- expenses and incomes --------------------------------------------------------------------------
  const moneyRows = (kind, q) => {
    const f = filterOf(q);
    const cats = kind === 'expense' ? db.expenseCategories : db.incomeCategories;
    return ((kind === 'expense' ? db.expenses : db.incomes) || [])
      .slice()
      .sort(byDateDesc('date'))
      .map((r) => ({
        r,
        category: nameOf(cats, r.category_id, 'categoryName'),
        payment_type: nameOf(db.paymentTypes, r.payment_type_id),
        branch: nameOf(db.branches, r.branch_id),
      }))
      .filter(({ r, category }) => matches(f, r.date, [r.purpose, r.referenceNo, category]));
  };

  router.get('/v1/store/expense-reports', ctx.requireAuth, (req, res) => {
    const rows = moneyRows('expense', req.query).map(({ r, category, payment_type, branch }) => ({
      id: r.id,
      amount: r.amount,
      category,
      expenseDate: r.date,
      payment_type,
      branch,
      expenseFor: r.purpose,
      referenceNo: r.referenceNo,
    }));
    ctx.ok(res, rows, { total_expense: sum(rows, (r) => r.amount) });
  });

  router.get('/v1/store/income-reports', ctx.requireAuth, (req, res) => {
    const rows = moneyRows('income', req.query).map(({ r, category, payment_type, branch }) => ({
      id: r.id,
      amount: r.amount,
      incomeDate: r.date,
      incomeFor: r.purpose,
      category,
      payment_type,
      branch,
      referenceNo: r.referenceNo,
    }));
    ctx.ok(res, rows, { total_income: sum(rows, (r) => r.amount) });
  });

  // --- loss and profit -------------------------------------------------------------------------------
  // A sale's result: what it brought in (before VAT and shipping) less what its goods cost.
  const resultOf = (s) => {
    const products = (db.pos && db.pos.products) || [];
    const cost = (s.items || []).reduce((c, it) => {
      const p = products.find((x) => x.productCode === it.code);
      return c + num(it.qty) * num(p ? p.productPurchasePrice : 0);
    }, 0);
    return round2(num(s.totalAmount) - num(s.vat_amount) - num(s.shipping_charge) - cost);
  };

  router.get('/v1/store/loss-profit-reports', ctx.requireAuth, (req, res) => {
    const f = filterOf(req.query);
    const rows = sales()
      .map((s) => ({ s, lossProfit: resultOf(s) }))
      .filter(({ s, lossProfit }) =>
        matches(f, s.saleDate, [s.invoiceNumber, s.customer_name, lossProfit >= 0 ? 'ربح' : 'خسارة']))
      .map(({ s, lossProfit }) => ({
        id: s.id,
        invoiceNumber: s.invoiceNumber,
        customer_name: s.customer_name,
        date: s.saleDate,
        totalAmount: s.totalAmount,
        lossProfit,
      }));
    ctx.ok(res, rows, {
      total_profit: sum(rows.filter((r) => r.lossProfit > 0), (r) => r.lossProfit),
      total_loss: sum(rows.filter((r) => r.lossProfit < 0), (r) => -r.lossProfit),
    });
  });

  // --- customers' dues -------------------------------------------------------------------------------
  const PER_PAGE = 5;
  const customers = () => (db.parties || []).filter((p) => p.type !== 'Supplier');

  router.get('/v1/store/due-reports', ctx.requireAuth, (req, res) => {
    const search = typeof req.query.search === 'string' ? req.query.search.trim().toLowerCase() : '';
    const all = customers()
      .filter((p) => num(p.due) > 0)
      .filter((p) => !search || [p.name, p.phone].some((t) => t && String(t).toLowerCase().includes(search)))
      .sort((a, b) => num(b.due) - num(a.due) || a.id - b.id);
    const lastPage = Math.max(1, Math.ceil(all.length / PER_PAGE));
    const page = Math.min(Math.max(1, parseInt(req.query.page, 10) || 1), lastPage + 1);
    const rows = all.slice((page - 1) * PER_PAGE, page * PER_PAGE).map((p) => ({
      id: p.id,
      name: p.name,
      phone: p.phone || null,
      due: round2(num(p.due)),
    }));
    ctx.ok(res, rows, {
      total_due: sum(all, (p) => p.due),
      pagination: { current_page: page, last_page: lastPage, per_page: PER_PAGE, total: all.length },
    });
  });

  router.get('/v1/store/dues/print/:id', ctx.requireAuth, (req, res) => {
    const party = /^\d+$/.test(req.params.id) && customers().find((p) => p.id === Number(req.params.id));
    if (!party) return ctx.fail(res, 404, 'الزبون غير موجود');
    ctx.ok(res, { print_url: printUrl('due', party.id) });
  });

  // --- printable pages -------------------------------------------------------------------------------
  const page = (title, lines) => `<!doctype html><html lang="ar" dir="rtl"><head><meta charset="utf-8">
<title>${esc(title)}</title><style>
body{font-family:Tajawal,Cairo,sans-serif;margin:24px;color:#1f2937}h1{font-size:20px;margin:0 0 12px}
table{border-collapse:collapse;width:100%;max-width:520px}td{padding:6px 8px;border-bottom:1px solid #e6e8ec}
td:first-child{color:#6b7280;width:40%}.actions{margin-top:18px}@media print{.actions{display:none}}
</style></head><body><h1>${esc(title)}</h1><table>${lines
    .map(([k, v]) => `<tr><td>${esc(k)}</td><td>${esc(v)}</td></tr>`)
    .join('')}</table><div class="actions"><button onclick="window.print()">طباعة</button></div></body></html>`;

  router.get('/v1/print/:kind/:id', (req, res) => {
    const { kind, id } = req.params;
    const sig = typeof req.query.sig === 'string' ? req.query.sig : '';
    const want = sign(kind, id);
    if (sig.length !== want.length || !crypto.timingSafeEqual(Buffer.from(sig), Buffer.from(want))) {
      return res.status(403).type('text/plain').send('forbidden');
    }
    let html = null;
    if (kind === 'due') {
      const p = customers().find((x) => String(x.id) === id);
      if (p) {
        const now = new Date().toISOString().slice(0, 10);
        html = page('سند ديون الزبون', [['الزبون', p.name], ['الهاتف', p.phone || '-'], ['المبلغ المستحق', round2(num(p.due)).toFixed(2)], ['التاريخ', now]]);
      }
    } else if (kind === 'sale' || kind === 'purchase') {
      const inv = (kind === 'sale' ? sales() : purchases()).find((x) => String(x.id) === id);
      if (inv) {
        html = page(kind === 'sale' ? 'فاتورة بيع' : 'فاتورة شراء', [
          ['رقم الفاتورة', inv.invoiceNumber],
          [kind === 'sale' ? 'الزبون' : 'المورد', (kind === 'sale' ? inv.customer_name : inv.supplier_name) || '-'],
          ['التاريخ', kind === 'sale' ? inv.saleDate : inv.purchaseDate],
          ['الإجمالي', inv.totalAmount],
          ['المدفوع', inv.paidAmount],
          ['الباقي', inv.dueAmount],
        ]);
      }
    }
    if (!html) return res.status(404).type('text/plain').send('not found');
    res.type('html').send(html);
  });
};
