#pragma once
// A catalogue product as the server sends it, the same for every bench that reads one.

#include "core/json.h"

#include <string>

// A product as the server sends it: prices sometimes as numbers, sometimes as text, pictures
// under the order entry's keys for some.
inline Json benchProduct(int i) {
  static const char* names[] = {"عصير برتقال", "حليب طازج", "جبنة بيضاء", "أرز بسمتي", "شاي أخضر",
                                "بسكويت بالتمر", "مسحوق غسيل", "خبز صمون", "كمون", "تونة"};
  static const char* brands[] = {"الريف", "الواحة", "النخيل", "الصافي", "الجود"};
  Json p = Json::object();
  p["id"] = i;
  p["stock_id"] = i % 3 == 0 ? Json(nullptr) : Json(1000 + i);
  p["productName"] = std::string(names[i % 10]) + " " + brands[i % 5] + " " + std::to_string(i);
  p["productCode"] = "62" + std::to_string(10000000000LL + i * 7919LL);
  p["category_id"] = 1 + i % 8;
  p["brand_id"] = i % 7 == 0 ? Json(nullptr) : Json(1 + i % 5);
  p["productSalePrice"] = i % 3 == 0 ? Json(std::to_string(250 * (2 + i % 60))) : Json(250 * (2 + i % 60));
  p["productWholeSalePrice"] = i % 4 == 0 ? Json(0) : Json(250.0 * (1 + i % 60));
  p["productDealerPrice"] = std::to_string(200 * (1 + i % 50)) + ".00";
  p["productPurchasePrice"] = 100 * (1 + i % 40);
  p["productStock"] = i % 11 == 0 ? Json("12.5") : Json(i % 9);
  p["photo"] = i % 3 == 0 ? Json(nullptr) : Json("http://127.0.0.1:8080/api/demo/pos-pictures/" + std::to_string(i) + ".png");
  if (i % 3 == 0) p["productPicture"] = "http://127.0.0.1:8080/api/demo/pictures/" + std::to_string(i) + ".png";
  return p;
}
