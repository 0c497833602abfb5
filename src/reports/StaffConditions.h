// The condition set of the head-count statistics (and the reports after them): sex, five lookup
// lists, employee and post category, age and service bands and a date range, turned into one bound
// predicate over 员工档案 E (and the post category C where the population has posts).
#pragma once

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariant>

// Whom a statistic counts.
enum class Population {
    InPost,    // open post holdings
    Unposted,  // no post and not left
    Leavers,   // no post and left
};

struct ValueCondition {
    bool ticked = false;
    QStringList values;  // the chosen entries; none refuses the run
};

// A band chosen by its position in the band list; the last position is the custom range.
struct BandCondition {
    bool ticked = false;
    int band = -1;   // -1: none chosen
    int lower = 0;   // custom range in years, either order
    int upper = 0;
};

struct StaffConditions {
    bool sexTicked = false;
    QString sex;  // "男" or "女"; empty: none chosen, which refuses the run
    ValueCondition education;         // 学历
    ValueCondition title;             // 职称
    ValueCondition skillLevel;        // 技能等级
    ValueCondition trade;             // 工种
    ValueCondition political;         // 政治面貌
    BandCondition age;                // 出生日期
    ValueCondition employeeCategory;  // 员工类别
    ValueCondition postCategory;      // 岗位类别名称, posts only
    BandCondition seniority;          // 参加工作日期
    bool dateTicked = false;          // 入职日期, for leavers 离职日期; the end day left out
    QDate from;
    QDate to;
};

// The band lists, in order; the last entry of each is the custom range.
const QStringList& AgeBands();
const QStringList& SeniorityBands();
// The caption of the date-range condition for the population.
QString DateRangeCaption(Population population);
// The number a bound box's text begins with; 0 when it begins with none.
int LeadingWholeNumber(const QString& text);

struct SqlFilter {
    QString sql;  // " AND ..." fragments
    QVariantList params;
};
// The predicate of the ticked conditions for the population (the post category only counts for staff in
// post). Throws AppError with the message of the first ticked condition that lacks its value.
SqlFilter StaffFilter(const StaffConditions& conditions, Population population, const QDate& today);
