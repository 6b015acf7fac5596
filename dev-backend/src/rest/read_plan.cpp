/*
 * Resolves a parsed Query against one Table into a ReadPlan holding pointers to the schema's own
 * Column and Embed entries, failing with the service's error at the first name it cannot find.
 * Select items become outputs in request order, and a missing select means every column. Each
 * comparison value on a uuid column is rewritten to its canonical form.
 */
#include "rest/read_plan.hpp"

namespace quorvel::devbackend::rest {
namespace {

// Outputs keep pointers into table.columns, so the plan is usable only while that Table lives.
void addAll(const Table& table, std::vector<Output>& outputs) {
  for (const auto& c : table.columns) outputs.push_back(Output{&c, nullptr, {}});
}

RestError noRelationship(const Table& table, const std::string& name) {
  return {400,
          "PGRST200",
          "Could not find a relationship between '" + std::string(table.name) + "' and '" + name +
              "' in the schema cache",
          "Searched for a foreign key relationship between '" + std::string(table.name) + "' and '" + name +
              "' in the schema 'public', but no matches were found.",
          std::nullopt};
}

// Only one level of embedding is planned. A star inside the parentheses takes all of the target's
// columns, and a nested embed is reported as having no relationship from the target.
std::variant<Output, RestError> planEmbed(const Table& table, const SelectItem& item) {
  const Embed* embed = table.embed(item.name);
  const Table* target = embed ? findTable(embed->name) : nullptr;
  if (!target) return noRelationship(table, item.name);
  Output out{nullptr, embed, {}};
  for (const auto& child : item.children) {
    switch (child.kind) {
      case SelectItem::Kind::Star:
        for (const auto& c : target->columns) out.embedColumns.push_back(&c);
        break;
      case SelectItem::Kind::Column: {
        const Column* c = target->column(child.name);
        if (!c) return unknownColumn(std::string(target->name), child.name);
        out.embedColumns.push_back(c);
        break;
      }
      case SelectItem::Kind::Embed:
        return noRelationship(*target, child.name);
    }
  }
  return out;
}

}  // namespace

std::variant<ReadPlan, RestError> planQuery(const Table& table, const Query& query) {
  ReadPlan plan;
  plan.table = &table;
  const std::string tableName(table.name);
  if (!query.select) {
    addAll(table, plan.outputs);
  } else {
    for (const auto& item : *query.select) {
      switch (item.kind) {
        case SelectItem::Kind::Star:
          addAll(table, plan.outputs);
          break;
        case SelectItem::Kind::Column: {
          const Column* c = table.column(item.name);
          if (!c) return unknownColumn(tableName, item.name);
          plan.outputs.push_back(Output{c, nullptr, {}});
          break;
        }
        case SelectItem::Kind::Embed: {
          auto embed = planEmbed(table, item);
          if (auto* e = std::get_if<RestError>(&embed)) return *e;
          plan.outputs.push_back(std::move(std::get<Output>(embed)));
          break;
        }
      }
    }
  }
  for (const auto& f : query.filters) {
    const Column* c = table.column(f.column);
    if (!c) return unknownColumn(tableName, f.column);
    std::string value = f.value;
    // The null tests carry no value, so only comparison filters on uuid columns are validated. For
    // example, an uppercase id without hyphens becomes the lowercase hyphenated form before it is
    // compared.
    if (c->type == ColumnType::Uuid && f.op != FilterOp::IsNull && f.op != FilterOp::IsNotNull) {
      auto canonical = canonicalUuid(value);
      if (!canonical) return invalidUuid(value);
      value = *canonical;
    }
    plan.filters.push_back(PlanFilter{c, f.op, std::move(value)});
  }
  for (const auto& o : query.order) {
    const Column* c = table.column(o.column);
    if (!c) return unknownColumn(tableName, o.column);
    // The service sorts nulls last going up and first going down unless told.
    plan.order.push_back(PlanOrder{c, o.descending, o.nullsFirst.value_or(o.descending)});
  }
  // limit and offset pass through unchanged; parseCount has already refused negatives.
  plan.limit = query.limit;
  plan.offset = query.offset;
  return plan;
}

}  // namespace quorvel::devbackend::rest
