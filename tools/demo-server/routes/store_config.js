'use strict';
// The store profile that heads every printed receipt and statement: GET /store/config (outside
// /v1), answered with the business under the top-level key `business`.

module.exports = (router, ctx) => {
  const { db } = ctx;

  router.get('/store/config', ctx.requireAuth, (req, res) => {
    const business = db.businesses.find((b) => b.id === req.user.business_id) || null;
    if (!business) return ctx.fail(res, 404, 'المتجر غير موجود');
    return res.status(200).json({
      status: true,
      message: '',
      business: {
        id: business.id,
        name: business.name,
        companyName: business.companyName || business.name,
        phone: business.phone || null,
        address: business.address || null,
        email: business.email || null,
        logo: ctx.staticUrl('store/logo.png'),
      },
    });
  });
};
