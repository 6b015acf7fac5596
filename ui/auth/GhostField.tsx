import { type MascotPicture, mascotPictures } from '../mascot/pictures';

type FieldItem = { picture: MascotPicture; top: string; left: string; width: number; rotate: number };

// Positions relative to the whole screen; rotation in degrees, negative = anticlockwise.
export const ghostFieldItems: readonly FieldItem[] = [
  { picture: 'headphones', top: '8%', left: '9%', width: 92, rotate: -8 },
  { picture: 'coding', top: '62%', left: '6%', width: 108, rotate: 6 },
  { picture: 'desk', top: '12%', left: '82%', width: 120, rotate: 5 },
  { picture: 'pixel', top: '68%', left: '84%', width: 84, rotate: -4 },
  { picture: 'pixel', top: '40%', left: '3%', width: 46, rotate: 10 },
  { picture: 'writing', top: '82%', left: '46%', width: 96, rotate: 4 },
];

/** Faint, tilted mascot pictures scattered behind the sign-in card. */
export function GhostField() {
  return (
    <div className="ghost-field" aria-hidden="true">
      {ghostFieldItems.map((item, i) => (
        <div
          key={i}
          className="ghost-field-item-wrap"
          style={{ top: item.top, left: item.left, width: item.width, transform: `rotate(${item.rotate}deg)` }}
        >
          <img className="ghost-field-item" src={mascotPictures[item.picture]} alt="" />
        </div>
      ))}
    </div>
  );
}
