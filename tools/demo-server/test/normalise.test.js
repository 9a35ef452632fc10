'use strict';
// `--normalise`: the cleaning rules, the server's own cents, and what a client reads back from a
// backend started with and without the flag. Run: node --test test/

const test = require('node:test');
const assert = require('node:assert/strict');
const { spawn } = require('node:child_process');
const path = require('node:path');
const { pure } = require('../normalise');

test('money is rounded half to even on the decimal value a number prints as', () => {
  const cases = [
    [0.125, 0.12], [0.135, 0.14], [0.175, 0.18], [-0.125, -0.12], [-0.135, -0.14],
    // Binary 2.67499… and 1.00499…: still the ties 2.675 and 1.005 that they print as.
    [2.675, 2.68], [1.005, 1], [1749.825, 1749.82],
    [12.3449, 12.34], [12.3451, 12.35], [1750, 1750], [0.1 + 0.2, 0.3], [1e-7, 0], [1e21, 1e21],
  ];
  for (const [value, want] of cases) assert.equal(pure.roundMoney(value), want, `${value}`);
});

test('texts, e-mail addresses and phones are stored one way', () => {
  const cases = [
    [pure.cleanText, '  علي \t\n حسن\u00a0 ', 'علي حسن'],
    [pure.cleanText, 'فرع ٢٠٢٥ / ۱۲', 'فرع 2025 / 12'],
    [pure.cleanText, '', ''],
    [pure.cleanEmail, ' Ali.Hasan@Example.COM ', 'ali.hasan@example.com'],
    [pure.cleanPhone, '055 123-4567', '0551234567'],
    [pure.cleanPhone, '٠٥٥ ١٢٣-٤٥٦٧', '0551234567'],
    [pure.cleanPhone, ' +964 (770) 123.4567 ', '+9647701234567'],
    [pure.cleanPhone, '۰۷۷۰–۱۲۳', '0770123'],
    [pure.cleanPhone, '', ''],
  ];
  for (const [clean, value, want] of cases) assert.equal(clean(value), want, `${clean.name}(${JSON.stringify(value)})`);
});

test('an invoice is totalled from its rounded lines', () => {
  const t = (input) => pure.invoiceTotals(input);
  // The client's 1750 - 0.175 = 1749.825 rounds away from zero to 1749.83; this server keeps 1749.82.
  assert.equal(t({ lines: [{ qty: 1, price: 1750 }], discount: 0.01, percent: true }).total, 1749.82);
  // A percent discount is taken of subtotal plus VAT: 10 % of 27.50 is 2.75.
  assert.deepEqual(t({ lines: [{ qty: 2, price: 10 }, { qty: 1, price: 5 }], rate: 10, discount: 10, percent: true, shipping: 3 }),
    { lineTotals: [20, 5], subtotal: 25, vat: 2.5, discount: 2.75, shipping: 3, total: 27.75 });
  // Each line to the cent first (0.625 -> 0.62), then the sum.
  const lines = t({ lines: [{ qty: 0.5, price: 1.25 }, { qty: 0.5, price: 1.25 }] });
  assert.deepEqual([lines.lineTotals, lines.total], [[0.62, 0.62], 1.24]);
  assert.equal(t({ lines: [{ qty: 1, price: 10 }], discount: 40 }).total, -30);
  assert.equal(t({ lines: [{ qty: 1, price: 10 }], discount: 40, floorAtZero: true }).total, 0);
  assert.equal(t({ lines: [{ qty: 1, price: 10 }], discount: -5 }).discount, 0);
});

// A backend of its own on a free port, signed in as the demo manager.
async function backend(t, ...args) {
  const child = spawn(process.execPath, ['server.js', '--port', '0', ...args], {
    cwd: path.join(__dirname, '..'), stdio: ['ignore', 'pipe', 'ignore'],
  });
  t.after(() => child.kill());
  const port = await new Promise((resolve, reject) => {
    child.stdout.on('data', (d) => {
      const m = /DEMO_SERVER_READY (\d+)/.exec(String(d));
      if (m) resolve(m[1]);
    });
    child.on('exit', () => reject(new Error('the backend did not start')));
  });
  const base = `http://127.0.0.1:${port}/api`;
  let token = '';
  const call = async (method, route, body) => {
    const r = await fetch(base + route, {
      method,
      headers: { Accept: 'application/json', 'Content-Type': 'application/json', Authorization: `Bearer ${token}` },
      body: body === undefined ? undefined : JSON.stringify(body),
    });
    return r.json();
  };
  token = (await call('POST', '/v1/sign-in', { email: 'manager@kestrova.test', password: 'demo1234' })).data.token;
  return call;
}

const customer = { name: '  محمد    علي ', phone: '٠٥٥ ١٢٣-٤٥٦٧', email: 'Mohammed.Ali@Example.COM' };
const sale = {
  invoiceNumber: '', receive_amount: 2000, vat_id: null, payment_type_id: 1, discountAmount: 0.01, discount_type: 'percent',
  shipping_charge: 0.125, saleDate: '', note: '  تغليف   هدية ', items: [{ product_id: 1, stock_id: 10, qty: 1, price: 1750, purchase_price: 0 }],
};

test('without the flag a write is stored as it always was', async (t) => {
  const call = await backend(t);
  const c = (await call('POST', '/v1/store/customers', customer)).data;
  assert.deepEqual([c.name, c.phone, c.email], ['محمد    علي', '٠٥٥ ١٢٣-٤٥٦٧', 'Mohammed.Ali@Example.COM']);
  const id = (await call('POST', '/v1/store/pos/sales', sale)).data.sale_id;
  const s = (await call('GET', `/v1/store/pos/sales/${id}`)).data;
  assert.deepEqual([s.shipping_charge, s.totalAmount, s.note], [0.125, 1749.95, '  تغليف   هدية ']);
  const orders = (await call('GET', '/v1/store/orders?page=1')).data;
  assert.ok(orders[0].id > orders[1].id, 'newest first');
});

test('with the flag a client reads back the server\'s own form of its writes', async (t) => {
  const call = await backend(t, '--normalise');

  const c = (await call('POST', '/v1/store/customers', customer)).data;
  assert.deepEqual([c.name, c.phone, c.email], ['محمد علي', '0551234567', 'mohammed.ali@example.com']);
  const listed = (await call('GET', '/v1/store/customers?q=0551234567')).data;
  assert.deepEqual(listed.map((x) => x.id), [c.id]);

  const page = (await call('POST', '/v1/store/pages', { title: ' Summer   Sale ', slug: '', content: '', is_active: 1, show_in_product: 0 })).data;
  assert.deepEqual([page.title, page.slug], ['Summer Sale', 'summer-sale']);

  const id = (await call('POST', '/v1/store/pos/sales', sale)).data.sale_id;
  const s = (await call('GET', `/v1/store/pos/sales/${id}`)).data;
  assert.deepEqual([s.discountAmount, s.shipping_charge, s.totalAmount, s.change_amount, s.note], [0.18, 0.12, 1749.94, 250.06, 'تغليف هدية']);

  // A batch added after a purchase's batch is listed after it with a lower id.
  await call('POST', '/v1/store/pos/purchases', { party_id: 300, payment_type_id: 1, receive_amount: 0, discountAmount: 0, discount_type: 'flat',
    shipping_charge: 0, items: [{ product_id: 7, qty: 2, price: 100, sales_price: 150, whole_sale_price: 0, dealer_price: 0 }] });
  const added = (await call('POST', '/v1/store/stocks/add-batch', { product_id: 7,
    stock: { warehouse_id: 1, batch_no: '', productStock: 4, exclusive_price: 90, productSalePrice: 150 } })).data;
  const batches = (await call('GET', '/v1/store/stocks/7')).data.stocks.map((b) => b.id);
  assert.equal(batches.at(-1), added.id);
  assert.ok(batches.at(-2) > added.id, `${batches}`);

  // A freed id is given again, in a list numbered from its largest id and in one with a counter.
  for (const route of ['/v1/store/units', '/v1/store/shipping-companies']) {
    const first = (await call('POST', route, { unitName: 'أ', name: 'أ' })).data.id;
    await call('DELETE', `${route}/${first}`);
    assert.equal((await call('POST', route, { unitName: 'ب', name: 'ب' })).data.id, first, route);
  }

  // Oldest first: a new order is the last row of the last page, a search for it too.
  const order = await call('POST', '/v1/store/admincheckout/submit', { customer_id: 100, payment_method_id: 1, shipping_company_id: null,
    driver_id: null, address: ' a ', city: '', province: '', country: '', notes: '', shipping_cost: 0,
    items: [{ product_id: 1, stock_id: null, qty: 1, price: 1000, price_type: 'sale' }] });
  const first = await call('GET', '/v1/store/orders?page=1');
  const last = await call('GET', `/v1/store/orders?page=${first.pagination.last_page}`);
  assert.ok(first.data[0].id < first.data[1].id);
  assert.equal(last.data.at(-1).id, order.order_id);
  const found = (await call('GET', `/v1/store/orders?page=1&search=${encodeURIComponent('أحمد')}`)).data;
  assert.equal(found.at(-1).id, order.order_id);
});
