'use strict';
// The in-memory store every route module shares. Each area adds its own keys to ctx.db from its
// own module; this file seeds only the business, its branches and the signed-in user.

module.exports = function seed(ctx) {
  const businesses = [
    {
      id: 1,
      name: 'متجر كستروفا',
      phone: '0112345678',
      email: 'info@kestrova.test',
      address: 'الرياض، حي العليا، شارع التحلية',
    },
  ];

  const branches = [
    { id: 1, business_id: 1, name: 'الفرع الرئيسي', phone: '0112345678', email: 'main@kestrova.test', address: 'الرياض، حي العليا، شارع التحلية', description: 'المقر الرئيسي والمستودع المركزي', is_main: 1, status: 1 },
    { id: 2, business_id: 1, name: 'فرع جدة', phone: '0126543210', email: 'jeddah@kestrova.test', address: 'جدة، حي الروضة، شارع فلسطين', description: 'معرض ومنفذ بيع', is_main: 0, status: 1 },
    { id: 3, business_id: 1, name: 'فرع الدمام', phone: '0138765432', email: 'dammam@kestrova.test', address: 'الدمام، حي الشاطئ، طريق الخليج', description: 'منفذ بيع', is_main: 0, status: 1 },
    { id: 4, business_id: 1, name: 'فرع المدينة المنورة', phone: '0148901234', email: 'madinah@kestrova.test', address: 'المدينة المنورة، حي قباء', description: 'نقطة استلام الطلبات', is_main: 0, status: 1 },
  ];

  const users = [
    {
      id: 7,
      business_id: 1,
      name: 'سارة العتيبي',
      email: 'manager@kestrova.test',
      phone: '0551234567',
      role: 'مدير المتجر',
      image: ctx.staticUrl('avatars/manager.png'),
      password_hash: ctx.hashPassword('demo1234'),
      active_branch_id: 1,
    },
  ];

  return { businesses, branches, users };
};
