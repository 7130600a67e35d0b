/*
 * Looks the entry up by level on each call and gives empty strings for a level that has none.
 */
#include "game/state/cat_detail_info.h"

#include "game/state/init_data.h"

std::string CatDetailInfo::getName() const {
  const CatDetail* d = InitData::getInstance()->getCatDetail(level_);
  return d ? d->title : std::string();
}

std::string CatDetailInfo::getDescription() const {
  const CatDetail* d = InitData::getInstance()->getCatDetail(level_);
  return d ? d->desc : std::string();
}
