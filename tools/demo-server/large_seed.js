'use strict';
// `--seed-large`: the demo store grown to a size where a read of a whole list is costly, for
// measuring what a write costs the client: 10,000 online-shop customers, 5,000 products, 200 staff
// users, 1,000 parties and one more with 1,000 invoices (its statement is long), 300 incomes, the
// order entry's first customer with 500 orders and the first wallet's user with 1,000 movements. Added after the route modules have seeded their own
// rows, in the shapes those rows have.

const { day } = require('./values');

module.exports = function seedLarge(db) {
  const pad = (n, width) => String(n).padStart(width, '0');

  // Online-shop customers: ids after the seeded ones, each with a distinct name and phone.
  const firstCustomer = Math.max(0, ...db.customers.map((c) => c.id)) + 1;
  for (let i = 0; i < 10000; i++) {
    db.customers.push({
      id: firstCustomer + i,
      user_id: null,
      name: `زبون مسجل ${pad(i, 5)}`,
      phone: `0790${pad(i, 7)}`,
      email: i % 3 === 0 ? `shopper${i}@example.com` : null,
      shipping_address: i % 2 === 0 ? { address: `حي ${i % 40}`, city: 'بغداد', state: 'بغداد', zip_code: null, country: 'العراق' } : null,
    });
  }

  // Products: copies of the first seeded product under names and codes of their own, older than the
  // seeded ones (the list shows the newest first).
  const model = db.products[0];
  let nextProduct = Math.max(0, ...db.products.map((p) => p.id)) + 1;
  const oldest = Math.min(0, ...db.products.map((p) => Number(p.created) || 0));
  for (let i = 0; i < 5000; i++) {
    db.products.push({
      ...model,
      id: nextProduct++,
      productName: `صنف مخزني ${pad(i, 5)}`,
      productCode: `LG${pad(i, 6)}`,
      stocks: [],
      is_offer: false,
      is_featured: false,
      is_popular: false,
      created: oldest - 5000 + i,
    });
  }

  // Staff users.
  const staffModel = db.staffUsers[0];
  const firstStaff = Math.max(0, ...db.staffUsers.map((u) => u.id)) + 1;
  for (let i = 0; i < 200; i++) {
    db.staffUsers.push({
      ...staffModel,
      id: firstStaff + i,
      name: `موظف فرع ${pad(i, 3)}`,
      email: `staff${i}@kestrova.test`,
      branch_id: (i % 4) + 1,
      visibility: 1,
    });
  }

  // Parties: customers and suppliers.
  const firstParty = Math.max(0, ...db.parties.map((p) => p.id)) + 1;
  for (let i = 0; i < 1000; i++) {
    db.parties.push({
      id: firstParty + i,
      name: `طرف تجاري ${pad(i, 4)}`,
      phone: `0780${pad(i, 7)}`,
      email: null,
      address: null,
      type: i % 4 === 3 ? 'Supplier' : 'Retailer',
      opening_balance: 0,
      opening_balance_type: 'due',
      credit_limit: null,
      due: 0,
      wallet: 0,
    });
  }

  // One party with a long account: 1,000 invoices, each with a collection, for its printed
  // statement (dues.js takes them in when it seeds its records).
  const longParty = firstParty + 1000;
  db.parties.push({
    id: longParty, name: 'طرف بألف فاتورة', phone: '07700001000', email: null, address: null, type: 'Retailer',
    opening_balance: 0, opening_balance_type: 'due', credit_limit: null, due: 0, wallet: 0,
  });
  const longInvoices = [];
  const longCollections = [];
  for (let i = 0; i < 1000; i++) {
    const total = 10000 + (i % 50) * 250;
    const paid = (i % 4) * 2500;
    const date = new Date(2023, 0, 1 + i);
    longInvoices.push({ party_id: longParty, invoiceNumber: `LNG-${pad(i + 1, 5)}`, type: 'sale', date: day(date),
      totalAmount: total, paidAmount: paid, dueAmount: total - paid });
    longCollections.push({ party_id: longParty, invoiceNumber: `LNG-${pad(i + 1, 5)}`, payDueAmount: 2500,
      dueAmountAfterPay: total - paid, payment_type_id: 1, paymentDate: day(date), user: 'مدير المتجر', notes: i % 10 === 0 ? 'دفعة أولى' : null });
    db.parties[db.parties.length - 1].due += total - paid;
  }
  db.extraDues = { invoices: longInvoices, collections: longCollections };

  // Incomes: one a day, back from the seeded ones.
  const incomeModel = db.incomes[0];
  let nextIncome = Math.max(0, ...db.incomes.map((r) => r.id)) + 1;
  const first = new Date(2025, 0, 1);
  for (let i = 0; i < 300; i++) {
    const date = new Date(first.getFullYear(), first.getMonth(), first.getDate() + i);
    db.incomes.push({
      ...incomeModel,
      id: nextIncome++,
      amount: 1000 + i,
      purpose: `إيراد يومي ${pad(i, 3)}`,
      referenceNo: '',
      note: '',
      date: day(date),
    });
  }

  // One wallet's long history, newest first as the server keeps it.
  const wallet = db.wallets[0];
  let nextMovement = db.wallets.reduce((m, w) => w.movements.reduce((n, x) => Math.max(n, x.id), m), 0) + 1;
  const older = [];
  for (let i = 0; i < 1000; i++) {
    older.push({
      id: nextMovement++,
      type: i % 3 === 0 ? 'debit' : 'credit',
      amount: 100 + i,
      reason: `حركة سابقة ${pad(i, 4)}`,
      created_at: `2025-${pad((i % 12) + 1, 2)}-${pad((i % 28) + 1, 2)} 10:00:00`,
    });
  }
  // The seeded movements stay the newest.
  const ids = older.map((m) => m.id).sort((a, b) => a - b);
  wallet.movements.forEach((m, k) => { m.id = ids[ids.length - 1] + 1 + k; });
  wallet.movements = [...wallet.movements].sort((a, b) => b.id - a.id).concat(older.reverse());

  // The order entry's first customer's orders, older than the seeded ones.
  const customer = (db.pos && db.pos.customers && db.pos.customers[0]) || null;
  if (customer && db.orders && db.orders.length) {
    const orderModel = db.orders[db.orders.length - 1];
    const lowest = Math.min(...db.orders.map((o) => o.id));
    for (let i = 0; i < 500; i++) {
      const id = lowest - 500 + i;
      db.orders.push({
        ...orderModel,
        id,
        order_number: `ORD-${id}`,
        customer_name: customer.name,
        customer_phone: customer.phone || null,
        created_at: new Date(Date.UTC(2023, 0, 1) + i * 3600 * 1000).toISOString(),
      });
    }
    db.orders.sort((a, b) => b.id - a.id);
  }
};
